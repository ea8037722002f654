// The subcommands. Each writes its result to `out` and its problems to `err`
// (naming the file and what is wrong) and returns the exit status.
#pragma once

#include <ostream>
#include <string>

#include "workbench/commands/command_line.h"

// Headless: they need no display.
int command_inspect(const Options& options, std::ostream& out, std::ostream& err);
int command_upgrade(const Options& options, std::ostream& out, std::ostream& err);
int command_packet(const Options& options, std::ostream& out, std::ostream& err);
// The job's run (--controllers replaces the job's own controllers); a
// display only for --picture.
int command_run(const Options& options, std::ostream& out, std::ostream& err);
std::string run_usage_text();
bool run_needs_display(const Options& options);
// Each check in a child process of its own; GUI checks start the GUI there.
int command_validate(const Options& options, std::ostream& out, std::ostream& err);

// They need an initialised GUI.
int command_demo(const Options& options, std::ostream& out, std::ostream& err);
int command_screenshot(const Options& options, std::ostream& out, std::ostream& err);
int command_window(const Options& options, std::ostream& out, std::ostream& err);

// Writes "vaxo-workbench: <message>" to `err` and returns `status`: how a
// command reports what stops it.
int fail(std::ostream& err, const std::string& message, int status = 1);

// Runs the parsed command; the caller has initialised wxWidgets as the
// command needs (CommandInfo::needs_display) and set the language.
int run_command(const Options& options, std::ostream& out, std::ostream& err);

// The whole program: parses argv, initialises wxWidgets for the command
// (the GUI only where it needs a display), sets the panel's language and
// runs it.
int workbench_main(int argc, char** argv);
