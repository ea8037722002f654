// The workbench window, the default command.
#include <future>

#include <wx/app.h>

#include "workbench/commands/commands.h"
#include "workbench/window/main_frame.h"
#include "workbench/commands/session.h"
#include "hostside/host/plugin_guard.h"
#include "hostside/host/plugin_results.h"

namespace {

int run_window(const Options& options, std::ostream& err) {
    prefer_plain_scroll_bars();
    Session session;
    std::string error;
    if (!open_session(options, session, error)) {
        err << "vaxo-workbench: " << error << "\n";
        return 1;
    }
    // A job named on the command line is read while the window and the
    // plug-in's panel (for the start's one element) are built.
    std::future<JobRead> reading;
    if (!options.args.empty()) reading = read_job_ahead(options.args[0]);
    auto* frame = new MainFrame(*session.host);
    frame->new_job();
    if (reading.valid() && !frame->open_job(options.args[0], reading.get(), error)) {
        err << "vaxo-workbench: " << error << "\n";
        delete frame;  // no main loop runs that would delete it later
        return 1;
    }
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    wxTheApp->OnRun();
    return 0;
}

}  // namespace

// A window half built around a broken result cannot be taken down in order:
// the report ends the process where the result was met.
int command_window(const Options& options, std::ostream&, std::ostream& err) {
    try {
        return run_window(options, err);
    } catch (const PluginContractError& broken) {
        end_with_report(broken.what());
    }
}
