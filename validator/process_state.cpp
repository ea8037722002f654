/*
 * Records what a process holds and names how two such records differ. capture_process_state reads
 * the live process, while process_state_changes just compares two records, so a caller captures
 * once before and once after the work it watches.
 */
#include "validator/process_state.h"

#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// GLib starts threads of its own when the toolkit first needs them (its main
// context, D-Bus, settings, a worker pool) and names them; a thread someone
// else starts carries the name of the thread that started it.
bool toolkit_thread(const std::string& name) {
    for (const char* own : {"gmain", "gdbus", "dconf worker"})
        if (name == own) return true;
    // Searching back from position 0 makes this a prefix test: "pool-2" matches, "my-pool-2" does
    // not.
    return name.rfind("pool-", 0) == 0;
}

// Counts the calling thread too, so 0 means that the task directory could not be opened.
int thread_count() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += !toolkit_thread(name);
    }
    closedir(tasks);
    return count;
}

}  // namespace

ProcessState capture_process_state() {
    ProcessState state;
    for (int fd = 0; fd < 3; ++fd) {
        struct stat info;
        ProcessState::Descriptor& descriptor = state.descriptors[fd];
        // fstat fails on a closed descriptor, which then keeps device and inode 0. For an open one
        // the pair identifies the file, so a redirection shows even though the number stays open.
        descriptor.open = fstat(fd, &info) == 0;
        if (descriptor.open) {
            descriptor.device = info.st_dev;
            descriptor.inode = info.st_ino;
        }
    }
    char directory[4096];
    // If getcwd fails, the directory stays empty.
    if (getcwd(directory, sizeof directory)) state.directory = directory;
    state.threads = thread_count();
    return state;
}

std::vector<std::string> process_state_changes(const ProcessState& before, const ProcessState& after) {
    static const char* const names[] = {"standard input", "standard output", "standard error"};
    std::vector<std::string> changes;
    for (int fd = 0; fd < 3; ++fd) {
        const ProcessState::Descriptor &was = before.descriptors[fd], &now = after.descriptors[fd];
        const std::string which = "descriptor " + std::to_string(fd) + " (" + names[fd] + ")";
        if (was.open && !now.open) changes.push_back(which + " was closed");
        else if (!was.open && now.open) changes.push_back(which + " was opened");
        else if (was.open && (was.device != now.device || was.inode != now.inode))
            changes.push_back(which + " now refers to another file");
    }
    if (after.directory != before.directory)
        changes.push_back("the working directory changed from " + before.directory + " to " + after.directory);
    // Only a rise is reported, since threads that have ended leave nothing behind. One thread
    // before and three after gives "2 more thread(s)" with "(3, was 1)".
    if (after.threads > before.threads)
        changes.push_back(std::to_string(after.threads - before.threads) + " more thread(s) running than before, besides the toolkit's (" +
                          std::to_string(after.threads) + ", was " + std::to_string(before.threads) + ")");
    return changes;
}
