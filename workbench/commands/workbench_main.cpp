// Program entry: the GUI is initialised only for the commands that need a
// display, so inspect, upgrade and packet run on machines without one.
#include <clocale>
#include <iostream>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "workbench/commands/commands.h"

int run_command(const Options& options, std::ostream& out, std::ostream& err) {
    static const struct {
        const char* name;
        int (*run)(const Options&, std::ostream&, std::ostream&);
    } kRunners[] = {
        {"inspect", command_inspect}, {"upgrade", command_upgrade}, {"packet", command_packet},
        {"demo", command_demo},       {"screenshot", command_screenshot}, {"window", command_window},
        {"validate", command_validate},
    };
    for (const auto& runner : kRunners)
        if (options.command == runner.name) return runner.run(options, out, err);
    err << "vaxo-workbench: unknown command '" << options.command << "'\n";
    return 2;
}

int workbench_main(int argc, char** argv) {
    // The plug-in widens serial texts with the C library's multibyte
    // conversion; GTK would set the locale too, headless runs must match.
    std::setlocale(LC_CTYPE, "");
    Options options;
    std::string error;
    const int parsed = parse_command_line(argc, argv, options, error);
    if (parsed < 0) {
        // validate's own help comes back in `error`.
        std::cout << (options.command == "validate" ? error : usage_text());
        return 0;
    }
    if (parsed > 0) {
        std::cerr << "vaxo-workbench: " << error << "\n";
        return parsed;
    }
    const CommandInfo* command = find_command(options.command);

    // wxWidgets sees only the program name: the command line is ours.
    int wx_argc = 1;
    char* wx_argv[] = {argv[0], nullptr};
    if (command->needs_display) {
        wxApp::SetInstance(new wxApp);
        wxLog::EnableLogging(false);  // GTK's own complaint is replaced by ours
        const bool started = wxEntryStart(wx_argc, wx_argv);
        wxLog::EnableLogging(true);
        if (!started) {
            std::cerr << "vaxo-workbench: " << options.command
                      << " needs a display (is DISPLAY set? try xvfb-run); inspect, upgrade and packet do not\n";
            return 1;
        }
        wxInitAllImageHandlers();
    } else {
        wxApp::SetInstance(new wxAppConsole);
        if (!wxEntryStart(wx_argc, wx_argv)) {
            std::cerr << "vaxo-workbench: cannot initialise wxWidgets\n";
            return 1;
        }
    }
    wxLog::SetActiveTarget(new wxLogStderr);
    const int status = run_command(options, std::cout, std::cerr);
    // wxTheApp would cast to wxApp, which the headless instance is not.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->OnExit();
    wxEntryCleanup();
    return status;
}
