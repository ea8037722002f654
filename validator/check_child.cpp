#include "validator/check_child.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>
#include <wx/debug.h>
#include <wx/string.h>

#include "hostside/drive/toolkit_start.h"
#include "hostside/host/checked_copy.h"
#include "hostside/formats/write_all.h"
#include "hostside/host/plugin_library.h"
#include "validator/host_guards.h"
#include "validator/process_state.h"
#include "hostside/host/sanitizers.h"

namespace {

MessageChannel* g_channel = nullptr;

// A wx assert would open a modal dialog that nobody closes.
void assert_fails_the_check(const wxString& file, int line, const wxString& func, const wxString& cond,
                            const wxString& msg) {
    g_channel->fail("wxWidgets assert at " + file.utf8_string() + ":" + std::to_string(line) + " in " +
                    func.utf8_string() + ": " + cond.utf8_string() + " " + msg.utf8_string());
}

// Written, not built, when memory runs out: the messages are ready beforehand.
std::string g_limit_message, g_crash_at_limit_message;
rlim_t g_limit_bytes = 0;
struct sigaction g_crash_handler_before {};

// The address space's high-water mark in bytes, read with system calls only
// (this runs in a signal handler).
size_t address_space_peak() {
    static char text[8192];
    const int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    const char* at = std::strstr(text, "VmPeak:");
    if (!at) return 0;
    size_t kib = 0;
    for (at += 7; *at == ' ' || *at == '\t'; ++at) {}
    for (; *at >= '0' && *at <= '9'; ++at) kib = kib * 10 + static_cast<size_t>(*at - '0');
    return kib * 1024;
}

// A crash of code that used a failed malloc's null: named as the limit's
// when an allocation had just been refused (malloc leaves ENOMEM) or the
// address space had reached it, then left to run its course.
void note_crash_at_limit(int, siginfo_t* info, void*) {
    end_copy_on_its_fault(info);  // not a crash: the host's copy of plug-in memory fails
    const int refused = errno == ENOMEM;
    constexpr size_t kNear = size_t{64} << 20;
    if (refused || address_space_peak() + kNear >= g_limit_bytes)
        write_all(g_channel->fd(), g_crash_at_limit_message.data(), g_crash_at_limit_message.size());
    sigaction(SIGSEGV, &g_crash_handler_before, nullptr);
    if (info->si_code <= 0) raise(SIGSEGV);  // sent, not a fault: it would not come again
}

void memory_limit_reached() {
    std::set_new_handler(nullptr);  // once; the allocation fails as it would
    write_all(g_channel->fd(), g_limit_message.data(), g_limit_message.size());
    throw std::bad_alloc();
}

// The run's memory limit, as the process's address space: an allocation
// beyond it fails, and the failure is named. The sanitizers reserve far more
// address space than they use, so they run without it.
void limit_memory(int mebibytes) {
    if (kUnderSanitizers || mebibytes <= 0) return;
    const rlim_t bytes = static_cast<rlim_t>(mebibytes) << 20;
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return;
    const std::string text = "an allocation failed at the --memory-limit of " + std::to_string(mebibytes) +
                             " MiB (the address space of the check's process)";
    g_limit_message = g_channel->token() + " " + nlohmann::json{{"t", "fail"}, {"m", text}}.dump() + "\n";
    std::set_new_handler(memory_limit_reached);
    const std::string crash = "crashed at the --memory-limit of " + std::to_string(mebibytes) +
                              " MiB (an allocation beyond the address space was refused just before)";
    g_crash_at_limit_message = g_channel->token() + " " + nlohmann::json{{"t", "fail"}, {"m", crash}}.dump() + "\n";
    g_limit_bytes = bytes;
    struct sigaction action {};
    action.sa_sigaction = note_crash_at_limit;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_crash_handler_before);
}

// What the run changed of its process, named once the check is over.
void report_process_changes(const ProcessState& before) {
    for (const std::string& change : process_state_changes(before, capture_process_state()))
        g_channel->fail("the check's process changed: " + change);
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
bool start_gui() { return display_reachable() && start_gui_toolkit("vaxo-workbench", 4); }

}  // namespace

int run_check_in_this_process(const CheckRequest& request, int channel_fd, const std::string& token) {
    MessageChannel channel(channel_fd, token);
    g_channel = &channel;
    const CheckInfo& check = *request.check;
    wxSetAssertHandler(assert_fails_the_check);
    limit_memory(request.memory_limit_mib);
    if (check.needs_gui && !start_gui()) {
        channel.skip("no display to build the panel on (set DISPLAY, or run under xvfb-run)");
        return 0;
    }
    PluginLibrary plugin(request.library);
    if (!plugin.ok()) {
        if (std::string(check.name) == "exports") channel.fail(plugin.error());
        else channel.skip("the library does not load: " + plugin.error());
        channel.done();
        return 0;
    }
    CheckContext* running = nullptr;
    const VaxoExports& guarded = guard_exports(plugin.exports(), [&](const std::string& failure) {
        if (running) running->fail(failure);
        else channel.fail(failure);
    });
    const ProcessState before = capture_process_state();
    CheckContext context(guarded, request.library, request.seed, request.level, request.tracing, channel);
    running = &context;
    try {
        check.run(context);
    } catch (const CheckSkipped& skipped) {
        channel.skip(skipped.what());
    } catch (const std::exception& error) {
        context.fail(std::string("the check stopped on an exception: ") + error.what());
    }
    check_guards("the end of the check");
    report_process_changes(before);
    channel.done();
    return 0;
}
