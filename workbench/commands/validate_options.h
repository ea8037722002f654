// The validate command's own options, read from what the command line parsed:
//   validate [--plugin PATH] [--against OTHER.so] [--seed N] [--repeat N]
//            [--level 1..10] [--only NAME[,NAME...]] [--skip-gui]
//            [--timeout S] [--junit FILE] [--json] [--jobs N]
//            [--memory-limit MiB] [--memcheck]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/cmdline.h>

struct Options;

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
    int memory_limit_mib = 2048;
    bool memcheck = false;
    std::string run_child;  // the hidden option a check run under valgrind is started with
    std::string junit_file;
    bool json = false;
};

// The command's rows for the command-line table, after the common ones.
std::vector<wxCmdLineEntryDesc> validate_entries();

// Its options that take a number, shown as <num> in the usage.
std::vector<std::string> validate_number_options();

// The names of the checks, for the command's usage.
std::string validate_checks_text();

// Checks and converts the values. False with `error` naming the option and
// what is wrong with its value.
bool read_validate_options(const Options& parsed, ValidateOptions& options, std::string& error);
