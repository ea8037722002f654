// The workbench's command line: a subcommand, its arguments and the options
// that apply to it, parsed with wxCmdLineParser.
#pragma once

#include <string>
#include <vector>

#include "workbench/commands/validate_options.h"

struct Options {
    std::string command;             // empty: the window
    std::vector<std::string> args;   // the subcommand's arguments
    bool json = false;
    std::string controllers_file;    // empty: the built-in set
    std::string lang;                // empty: untranslated
    std::string plugin_path;         // empty: found next to the executable
    std::string image_file;          // screenshot: the element to show
    std::string screenshot_file;     // demo: where the screenshot goes
    ValidateOptions validate;        // validate: its own options (validate_options.h)
};

struct CommandInfo {
    const char* name;
    const char* arguments;  // for the usage text
    int min_args;
    int max_args;
    bool needs_display;
    const char* summary;
};

extern const CommandInfo kCommands[];
extern const int kCommandCount;

const CommandInfo* find_command(const std::string& name);

// Parses argv. Returns -1 after printing the help, 0 when `options` is
// complete, or 2 with `error` set.
int parse_command_line(int argc, char** argv, Options& options, std::string& error);

// The usage text listing subcommands and options.
std::string usage_text();
