// The validate command's own options, parsed apart from the other commands':
//   validate [--plugin PATH] [--against OTHER.so] [--seed N] [--repeat N]
//            [--level 1..10] [--only NAME[,NAME...]] [--skip-gui]
//            [--timeout S] [--junit FILE] [--json] [--jobs N]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ValidateOptions {
    std::string plugin;   // empty: the workbench's default plug-in
    std::string against;
    bool has_seed = false;
    uint64_t seed = 0;
    int repeat = 1;
    int level = 3;
    std::vector<std::string> only;
    bool skip_gui = false;
    double timeout_seconds = 120;
    int jobs = 1;
    std::string junit_file;
    bool json = false;
};

// True when the command line's command word is "validate" (the first word
// that is neither an option nor an option's value).
bool names_validate_command(int argc, char** argv);

// Parses a validate command line. 0 when fine, -1 after --help was asked
// for (`help` holds the text), 2 with `error` set.
int parse_validate_options(int argc, char** argv, ValidateOptions& options, std::string& error, std::string& help);

std::string validate_usage_text();
