#include "fuzz/support/fuzz_gui.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

void abort_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    std::fprintf(stderr, "wx assert at %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

}  // namespace

void fuzz_start_wx() {
    wxSetAssertHandler(abort_on_assert);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        std::abort();
    }
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);  // the toolkit's own warnings are no finding
}

void fuzz_pump_wx() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);  // deferred deletions run on idle
}
