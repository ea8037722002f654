#include "fuzz/support/fuzz_gui.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/debug.h>
#include <wx/log.h>

#include "hostside/drive/toolkit_start.h"

namespace {

void abort_on_assert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    std::fprintf(stderr, "wx assert at %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

// Without a display the harness runs itself again under a display of its
// own (xvfb-run), with the same arguments, so a finding replays as it is.
void ensure_display() {
    const char* display = std::getenv("DISPLAY");
    if ((display && *display) || std::getenv("VAXO_FUZZ_OWN_DISPLAY")) return;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(cmdline, word, '\0');) words.push_back(word);
    std::vector<char*> args;
    char path[4096] = {};
    if (readlink("/proc/self/exe", path, sizeof path - 1) <= 0) return;
    std::string self = path;
    for (const char* fixed : {"xvfb-run", "-a", "-s", "-screen 0 1600x1200x24 -nolisten tcp -noreset"})
        args.push_back(const_cast<char*>(fixed));
    args.push_back(self.data());
    for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i].data());
    args.push_back(nullptr);
    setenv("VAXO_FUZZ_OWN_DISPLAY", "1", 1);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "no DISPLAY, and xvfb-run cannot start one: %s\n", std::strerror(errno));
    std::exit(2);
}

}  // namespace

void fuzz_start_wx() {
    wxSetAssertHandler(abort_on_assert);
    ensure_display();
    // The accessibility bridge would start a D-Bus session whose allocations
    // outlive the run and read as leaks.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!start_gui_toolkit("fuzz")) {
        std::fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
        std::abort();
    }
    wxLog::EnableLogging(false);  // the toolkit's own warnings are no finding
}
