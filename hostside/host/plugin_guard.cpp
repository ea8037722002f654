#include "hostside/host/plugin_guard.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "hostside/formats/write_all.h"

namespace {

int g_message_fd = -1;
int g_working_dir_fd = -1;
const char* g_activity = nullptr;

// Nothing more can be done about a message that cannot be written.
void write_text(int fd, const char* text) { (void)write_all(fd, text, std::strlen(text)); }

// Runs first among the handlers registered before the plug-in's, and ends
// the process before stdio flushes what the plug-in buffered.
void report_exit_during_activity() {
    if (!g_activity || g_message_fd < 0) return;
    write_text(g_message_fd, "vaxo-workbench: the plug-in ended the process ");
    write_text(g_message_fd, g_activity);
    write_text(g_message_fd, "\n");
    ::_exit(1);
}

void restore_process() {
    if (g_working_dir_fd >= 0) (void)!::fchdir(g_working_dir_fd);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Output the plug-in writes still reaches the user, on standard error.
        if (fd > 0 && g_message_fd >= 0) {
            ::dup2(g_message_fd, fd);
            continue;
        }
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

}  // namespace

void end_with_report(const char* message) {
    const int fd = g_message_fd >= 0 ? g_message_fd : 2;
    write_text(fd, "vaxo-workbench: ");
    write_text(fd, message);
    write_text(fd, "\n");
    ::_exit(1);
}

void guard_plugin_activities(int message_fd) {
    g_message_fd = message_fd;
    if (g_working_dir_fd < 0) g_working_dir_fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    static const bool registered = std::atexit(report_exit_during_activity) == 0;
    (void)registered;
}

PluginActivity::PluginActivity(const char* what) : outer_(g_activity) { g_activity = what; }

PluginActivity::~PluginActivity() {
    g_activity = outer_;
    // Once, when the outermost ends: four system calls per export call made
    // opening or closing a job of many elements cost hundreds of thousands.
    if (g_message_fd >= 0 && !outer_) restore_process();
}
