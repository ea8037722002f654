// Program entry: the GUI is initialised only for the commands that need a
// display, so inspect, upgrade and packet run on machines without one.
#include <clocale>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <wx/log.h>

#include "workbench/commands/commands.h"
#include "hostside/drive/toolkit_start.h"
#include "hostside/host/install_paths.h"
#include "hostside/host/language.h"
#include "workbench/commands/standard_streams.h"
#include "hostside/host/plugin_guard.h"
#include "hostside/host/plugin_results.h"

int run_command(const Options& options, std::ostream& out, std::ostream& err) {
    const CommandInfo* command = find_command(options.command);
    if (!command) {
        err << "vaxo-workbench: unknown command '" << options.command << "'\n";
        return 2;
    }
    try {
        return command->run(options, out, err);
    } catch (const PluginContractError& broken) {
        err << "vaxo-workbench: " << broken.what() << "\n";
        return 1;
    }
}

namespace {

bool start_wx(const Options& options, const CommandInfo& command, const char* program) {
    if (!command_needs_display(command, options)) {
        if (start_console_toolkit(program)) return true;
        std::cerr << "vaxo-workbench: cannot initialise wxWidgets\n";
        return false;
    }
    // GTK's own complaint is replaced by ours.
    if (start_gui_toolkit(program)) return true;
    std::cerr << "vaxo-workbench: " << options.command
              << " needs a display (is DISPLAY set? try xvfb-run); inspect, upgrade, packet and run without --picture do not\n";
    return false;
}

}  // namespace

int workbench_main(int argc, char** argv) {
    StandardStreams::claim_closed_descriptors();
    // The plug-in widens serial texts with the C library's multibyte
    // conversion; GTK would set the locale too, headless runs must match.
    std::setlocale(LC_CTYPE, "");
    Options options;
    switch (parse_command_line(argc, argv, options)) {
        case CommandLine::done:
            if (StandardStreams::output_was_closed()) errno = EBADF;
            else if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
            std::fprintf(stderr, "vaxo-workbench: cannot write to standard output: %s\n", std::strerror(errno));
            return 1;
        case CommandLine::bad: return 2;
        case CommandLine::run: break;
    }
    if (!start_wx(options, *find_command(options.command), argv[0])) return 1;
    wxLog::SetActiveTarget(new wxLogStderr);
    std::fflush(stdout);
    StandardStreams streams;
    // The validator judges what a plug-in does to the process itself.
    if (options.command != "validate") guard_plugin_activities(streams.err_fd());
    std::string error;
    int status = 2;
    // A language without a catalog is a mistake on the command line, whatever
    // the command: it is refused before anything runs.
    if (!set_panel_language(options.lang, workbench_locale_dir(), error))
        streams.err() << "vaxo-workbench: --lang: " << error << "\n";
    else
        status = run_command(options, streams.out(), streams.err());
    if (!streams.finish(error)) {
        streams.err() << "vaxo-workbench: " << error << "\n";
        if (status == 0) status = 1;
    }
    stop_toolkit();
    return status;
}
