#include "hostside/drive/toolkit_start.h"

#include <string>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace {

// The toolkit keeps the argument vector it started with for the whole run.
char** arguments_of(const char* program) {
    static std::string name;
    static char* argv[] = {nullptr, nullptr};
    name = program;
    argv[0] = name.data();
    return argv;
}

}  // namespace

bool start_gui_toolkit(const char* program, int attempts) {
    // wxTheApp would cast a console instance to wxApp. Its OnExit stays for
    // the process that made it (a fork's parent).
    if (wxAppConsole::GetInstance()) wxEntryCleanup();
    const bool was_logging = wxLog::EnableLogging(false);
    bool started = false;
    for (int attempt = 0; attempt < attempts && !started; ++attempt) {
        if (attempt) wxMilliSleep(100);
        // A failed start deletes the instance it was given.
        wxApp::SetInstance(new wxApp);
        int argc = 1;
        started = wxEntryStart(argc, arguments_of(program)) && wxTheApp && wxTheApp->CallOnInit();
    }
    wxLog::EnableLogging(was_logging);
    if (started) wxInitAllImageHandlers();
    return started;
}

bool start_console_toolkit(const char* program) {
    wxApp::SetInstance(new wxAppConsole);
    int argc = 1;
    return wxEntryStart(argc, arguments_of(program));
}

void stop_toolkit() {
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->OnExit();
    wxEntryCleanup();
}
