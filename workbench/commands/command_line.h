// The workbench's command line: `vaxo-workbench [OPTIONS] [COMMAND [ARGS]]`.
// Each subcommand has its own table of options and parameters, parsed by a
// wxCmdLineParser of its own, which also prints its usage and its errors.
// Options may stand before or after the command's name. A new subcommand is
// one row of kCommands: its name, its entries and the function that runs it.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <wx/cmdline.h>

struct Options {
    std::string command;             // the window when none is named
    std::vector<std::string> args;   // the subcommand's parameters
    bool json = false;
    std::string controllers_file;    // empty: the built-in set
    std::string lang;                // empty: from the environment
    std::string plugin_path;         // empty: found next to the executable
    std::string image_file;          // screenshot: the element to show
    std::string screenshot_file;     // demo: where the screenshot goes
    // A subcommand's own options by long name: an option's value, or "" for a
    // switch that was given. Options above are not repeated here.
    std::map<std::string, std::string> own;
};

using CommandRunner = int (*)(const Options& options, std::ostream& out, std::ostream& err);

struct CommandInfo {
    const char* name;
    const char* summary;
    bool needs_display;
    std::vector<wxCmdLineEntryDesc> entries;  // its options and parameters, after the common ones
    CommandRunner run;
    std::string (*usage_extra)() = nullptr;  // more text for the command's own --help
    // For a command that needs a display only with some options.
    bool (*needs_display_with)(const Options& options) = nullptr;
    std::vector<std::string> (*number_options)() = nullptr;  // options whose value is a number
};

bool command_needs_display(const CommandInfo& command, const Options& options);

extern const std::vector<CommandInfo> kCommands;

const CommandInfo* find_command(const std::string& name);

// What parse_command_line decided.
enum class CommandLine { run, done, bad };

// Parses argv. `run`: `options` is complete. `done`: the help or the version
// was printed to standard output (exit 0). `bad`: a line naming the mistake
// and the usage went to standard error (exit 2).
CommandLine parse_command_line(int argc, char** argv, Options& options);

// The version the build was made as (the CMake project version).
const char* workbench_version();
