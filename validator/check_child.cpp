#include "validator/check_child.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <nlohmann/json.hpp>

#include "hostside/host/plugin_library.h"

namespace {

int g_channel = -1;

void send(const nlohmann::json& message) {
    const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(g_channel, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// A wx assert would open a modal dialog that nobody closes.
void assert_fails_the_check(const wxString& file, int line, const wxString& func, const wxString& cond,
                            const wxString& msg) {
    send({{"t", "fail"},
          {"m", "wxWidgets assert at " + file.utf8_string() + ":" + std::to_string(line) + " in " + func.utf8_string() +
                    ": " + cond.utf8_string() + " " + msg.utf8_string()}});
}

// A busy X server may turn a connection away for a moment: ask a few times
// before calling the display missing.
bool display_reachable() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        if (!std::getenv("DISPLAY")) return false;
        usleep(200000);
    }
    return false;
}

// The parent runs without a display; a check that builds a panel starts the
// GUI here, in its own process. The toolkit's start fails now and then for
// no reason it tells (about one in a hundred on Xvfb), and works when tried
// again.
bool start_gui() {
    if (!display_reachable()) return false;
    if (wxAppConsole::GetInstance()) wxEntryCleanup();  // wxTheApp would cast the console instance to wxApp
    static char name[] = "vaxo-workbench";
    static char* argv[] = {name, nullptr};
    // Logging stays off: a failed start would flush its complaint into a
    // modal message box on the next attempt.
    wxLog::EnableLogging(false);
    bool started = false;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        if (attempt) usleep(100000);
        wxApp::SetInstance(new wxApp);
        int argc = 1;
        started = wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
    }
    wxLog::EnableLogging(true);
    return started;
}

}  // namespace

int run_check_in_this_process(const CheckInfo& check, const std::string& library, uint64_t seed, int level,
                              bool tracing, int channel_fd) {
    g_channel = channel_fd;
    wxSetAssertHandler(assert_fails_the_check);
    if (check.needs_gui && !start_gui()) {
        send({{"t", "skip"}, {"m", "no display to build the panel on (set DISPLAY, or run under xvfb-run)"}});
        return 0;
    }
    PluginLibrary plugin(library);
    if (!plugin.ok()) {
        if (std::string(check.name) == "exports") send({{"t", "fail"}, {"m", plugin.error()}});
        else send({{"t", "skip"}, {"m", "the library does not load: " + plugin.error()}});
        send({{"t", "done"}});
        return 0;
    }
    CheckContext context(plugin.exports(), seed, level, tracing, channel_fd);
    try {
        check.run(context);
    } catch (const CheckSkipped& skipped) {
        send({{"t", "skip"}, {"m", skipped.what()}});
    } catch (const std::exception& error) {
        send({{"t", "fail"}, {"m", std::string("the check stopped on an exception: ") + error.what()}});
    }
    send({{"t", "done"}});
    return 0;
}
