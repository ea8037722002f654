/*
 * Forks one child for each piece of work, watches several at once and turns each run into a
 * ChildOutcome. run_in_children starts children up to the job limit, gathers what their two pipes
 * deliver through read_some, and asks wait4 which of them ended or overran their deadline. A child
 * that is over goes through finish, which empties the pipes and records the status, and then
 * through kill_leftovers; only after that is its slot given to the next work. A child's pid
 * doubles as its process group id, and the clean-up relies on that to tell the runs apart.
 */
#include "validator/isolation.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hostside/formats/write_all.h"
#include "validator/child_messages.h"

namespace {

// Bytes of output left in a finished outcome. While the child runs, read_some keeps four times as
// many, 16384, so the report searches have more of the earlier text to work on.
constexpr size_t kOutputKept = 4096;

void keep_tail(std::string& text, size_t limit) {
    if (text.size() > limit) text.erase(0, text.size() - limit);
}

// Takes the whole line around the marker, or up to the text's ends where a newline is lacking.
// Markers are tried in list order, so one earlier in the list wins even if another stands earlier
// in the text. A report once found is not replaced.
void find_sanitizer_report(const std::string& chunk, std::string& report) {
    if (!report.empty()) return;
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                               "WARNING: MemorySanitizer", "ThreadSanitizer"}) {
        const size_t at = chunk.find(marker);
        if (at == std::string::npos) continue;
        const size_t begin = chunk.rfind('\n', at);
        const size_t end = chunk.find('\n', at);
        report = chunk.substr(begin == std::string::npos ? 0 : begin + 1,
                              end == std::string::npos ? std::string::npos : end - (begin == std::string::npos ? 0 : begin + 1));
        return;
    }
}

// "Invalid write of size 4, at 0x4C3A: vaxo_select (faulty_plugin.cpp:90)":
// the first error valgrind printed, once its first frame is there too.
void find_memcheck_report(const std::string& text, std::string& report) {
    if (!report.empty()) return;
    std::string error;
    // Only lines closed by a newline are looked at. A line still arriving is examined in a later
    // call, because read_some passes the kept output along with each new chunk.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.rfind("==", 0) != 0) continue;
        const size_t close = line.find("== ", 2);
        // In "==123== Invalid write of size 4" the digits stop at 5, which is also where "== " is
        // found, so the line counts as valgrind's and its text starts at 8. A line such as "==x==
        // " fails the comparison.
        if (close == std::string::npos || line.find_first_not_of("0123456789", 2) != close) continue;
        const std::string said = line.substr(close + 3);
        if (error.empty()) {
            if (!said.empty() && said[0] != ' ') error = said;
            continue;
        }
        const size_t frame = said.find_first_not_of(' ');
        if (frame != std::string::npos && (said.compare(frame, 3, "at ") == 0 || said.compare(frame, 3, "by ") == 0)) {
            report = error + ", " + said.substr(frame);
            return;
        }
    }
}

}  // namespace

std::string signal_name(int signal) {
    // sigabbrev_np gives null for a signal it has no abbreviation for; the number is printed
    // instead.
    const char* abbrev = sigabbrev_np(signal);
    const char* text = strsignal(signal);
    std::string out = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
    if (text) out += std::string(" (") + text + ")";
    return out;
}

namespace {

// One child on its way: its pipes, what it said so far, its deadline.
struct Running {
    size_t index = 0;
    pid_t pid = -1;
    int fds[2] = {-1, -1};  // messages, output
    ChildOutcome outcome;
    std::chrono::steady_clock::time_point started, deadline;
};

// Leaves the outcome's end as exited, with status 126, and puts the failed step and the errno text
// where the child's output would be.
void fail_to_start(Running& child, const char* what) {
    child.outcome.code = 126;
    child.outcome.output = std::string(what) + ": " + std::strerror(errno);
}

// Every descriptor the child inherited but its own three and pipes: the
// host's (its real standard output among them) are not the plug-in's to write.
void close_inherited(int keep_a, int keep_b) {
    // Descriptors are collected first and closed afterwards, so the directory does not change
    // while it is being read. The listing's own descriptor is left out because closedir closes it.
    std::vector<int> open;
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > STDERR_FILENO && fd != own && fd != keep_a && fd != keep_b)
                open.push_back(fd);
        }
        closedir(fds);
    }
    for (int fd : open) close(fd);
}

// The child's side up to the work: a process group of its own, its output
// into the pipe, and the token read from the parent before anything of the
// plug-in's runs.
[[noreturn]] void become_child(const ChildWork& work, int messages[2], int output[2], int token[2]) {
    setpgid(0, 0);
    // The kernel kills the child if the parent dies first, so an interrupted run does not leave it
    // working.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(messages[0]);
    close(output[0]);
    // While the child held this write end itself, the read loop below could not see the end of a
    // token shorter than its buffer.
    close(token[1]);
    // Descriptors made by dup2 do not carry O_CLOEXEC, so stdout and stderr still lead into the
    // pipe if the work calls exec. The original output[1] goes in close_inherited.
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    close_inherited(messages[1], token[0]);
    char received[64];
    size_t have = 0;
    // Blocks until the parent has written the token and closed its end, or 64 bytes have come. A
    // token may arrive in pieces, hence the running count.
    for (ssize_t n; have < sizeof received && (n = read(token[0], received + have, sizeof received - have)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        have += static_cast<size_t>(n);
    }
    close(token[0]);
    const int status = work(messages[1], std::string(received, have));
    // _exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    _exit(status);  // no teardown of what the check left behind
}

bool start(Running& child, const ChildWork& work, double timeout_seconds) {
    int messages[2], output[2], token[2];
    if (pipe2(messages, O_CLOEXEC) != 0) {
        fail_to_start(child, "cannot make a pipe");
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(token, O_CLOEXEC) != 0) {
        fail_to_start(child, "cannot make a pipe");
        for (int fd : {messages[0], messages[1], output[0], output[1]}) close(fd);
        return false;
    }
    std::fflush(nullptr);  // nothing buffered may be written twice
    child.started = std::chrono::steady_clock::now();
    child.deadline = child.started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(timeout_seconds));
    const pid_t pid = fork();
    if (pid == 0) become_child(work, messages, output, token);
    // The parent must give up the child's ends, or the two pipes it reads would not report their
    // end when the child's side closes.
    close(messages[1]);
    close(output[1]);
    close(token[0]);
    if (pid < 0) {
        fail_to_start(child, "cannot fork");
        for (int fd : {messages[0], output[0], token[1]}) close(fd);
        return false;
    }
    setpgid(pid, pid);  // whichever of the two runs first
    // Made after the fork, so the child's copy of the parent's memory does not contain it; the
    // pipe is the way it gets there.
    child.outcome.token = new_run_token();
    write_all(token[1], child.outcome.token.data(), child.outcome.token.size());
    close(token[1]);
    child.pid = pid;
    child.fds[0] = messages[0];
    child.fds[1] = output[0];
    return true;
}

// Reads what is there; false when nothing was.
bool read_some(Running& child, int which) {
    char buffer[65536];
    const ssize_t n = read(child.fds[which], buffer, sizeof buffer);
    // An interrupted read counts as progress: the pipe stays open and is tried again.
    if (n < 0 && errno == EINTR) return true;
    // The end of the pipe and a read error are treated alike. The -1 takes the descriptor out of
    // later polls and ends the loop in drain_now.
    if (n <= 0) {
        close(child.fds[which]);
        child.fds[which] = -1;
        return false;
    }
    if (which == 0) {
        child.outcome.messages.append(buffer, static_cast<size_t>(n));
    } else {
        const std::string chunk(buffer, static_cast<size_t>(n));
        // Searched together with the kept output, so a marker split between two reads is still
        // found, and before keep_tail can cut the text.
        find_sanitizer_report(child.outcome.output + chunk, child.outcome.sanitizer_report);
        find_memcheck_report(child.outcome.output + chunk, child.outcome.memcheck_report);
        child.outcome.output += chunk;
        keep_tail(child.outcome.output, 4 * kOutputKept);
    }
    return true;
}

// Takes what already waits in the pipes. Polling with a zero timeout matters because a surviving
// grandchild may hold a pipe open, and a plain read would then block.
void drain_now(Running& child) {
    for (int which = 0; which < 2; ++which) {
        while (child.fds[which] >= 0) {
            pollfd fd = {child.fds[which], POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0 || !read_some(child, which)) break;
        }
    }
}

struct ProcessEntry {
    pid_t pid, parent, group;
    char state;
    std::string name;
};

std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> out;
    DIR* proc = opendir("/proc");
    if (!proc) return out;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        // A process may vanish between the listing and this read; it is skipped.
        if (!std::getline(file, stat)) continue;
        // "pid (name) state ppid pgrp ...": the name may hold anything.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
        ProcessEntry process{};
        process.pid = std::atoi(entry->d_name);
        // The first opening and the last closing bracket bound the name: "412 (my) app) S 1 412"
        // gives "my) app", and the fields are read from the S on.
        process.name = stat.substr(open + 1, close - open - 1);
        if (std::sscanf(stat.c_str() + close + 2, "%c %d %d", &process.state, &process.parent, &process.group) != 3)
            continue;
        out.push_back(process);
    }
    closedir(proc);
    return out;
}

// Kills and reaps what the run of `group` left behind: every process still
// in its group, and every orphan handed to us (the subreaper) that belongs to
// no run still going. Killing one may orphan its children, so this goes on
// until nothing is left.
void kill_leftovers(pid_t group, const std::set<pid_t>& running_groups, std::vector<std::string>& names) {
    std::set<pid_t> named;
    // /proc is listed afresh each round, since a kill can hand new orphans to this process. After
    // 100 rounds it gives up instead of hanging the caller.
    for (int round = 0; round < 100; ++round) {
        bool found = false;
        for (const ProcessEntry& process : list_processes()) {
            const bool ours = process.parent == getpid() && !running_groups.count(process.pid) &&
                              !running_groups.count(process.group);
            if (process.group != group && !ours) continue;
            found = true;
            // Zombies have already ended, so they are reaped but not named. The set keeps a
            // process seen in several rounds from being named twice.
            if (process.state != 'Z' && named.insert(process.pid).second)
                names.push_back("pid " + std::to_string(process.pid) + " (" + process.name + ")");
            // A leftover may have moved to a group of its own, so its whole group is killed,
            // except when that is the caller's group or one of a run still going.
            if (process.group != getpgrp() && !running_groups.count(process.group)) kill(-process.group, SIGKILL);
            kill(process.pid, SIGKILL);
            // Only a direct child can be waited for; others have to be reaped by their own parent
            // or reach this process as orphans.
            if (process.parent == getpid()) waitpid(process.pid, nullptr, 0);
        }
        if (!found) return;
        usleep(2000);
    }
}

void finish(Running& child, int status, const rusage& usage, bool timed_out) {
    drain_now(child);
    for (int& fd : child.fds)
        if (fd >= 0) close(fd), fd = -1;
    ChildOutcome& outcome = child.outcome;
    // Checked first, because a child killed for lateness also shows up as signalled. Its code
    // stays 0.
    if (timed_out) {
        outcome.end = ChildOutcome::End::timed_out;
    } else if (WIFSIGNALED(status)) {
        outcome.end = ChildOutcome::End::signalled;
        outcome.code = WTERMSIG(status);
    } else {
        outcome.end = ChildOutcome::End::exited;
        outcome.code = WEXITSTATUS(status);
    }
    outcome.peak_resident_kib = usage.ru_maxrss;
    keep_tail(outcome.output, kOutputKept);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
}

}  // namespace

std::vector<ChildOutcome> run_in_children(const std::vector<ChildWork>& works, double timeout_seconds, int jobs) {
    // Orphans of a run come to us, not to init, so none escapes the count.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::vector<ChildOutcome> outcomes(works.size());
    std::vector<Running> running;
    size_t next = 0;
    while (next < works.size() || !running.empty()) {
        while (next < works.size() && static_cast<int>(running.size()) < std::max(jobs, 1)) {
            Running child;
            child.index = next;
            // A child that could not start takes no slot; its outcome is stored at once under its
            // own index.
            if (start(child, works[next], timeout_seconds)) running.push_back(std::move(child));
            else outcomes[next] = std::move(child.outcome);
            ++next;
        }
        // A child's own children may keep its pipes open after it ended, so
        // the end of the child, not of its pipes, ends the wait for it.
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, int>> owners;
        for (size_t i = 0; i < running.size(); ++i)
            for (int which = 0; which < 2; ++which)
                if (running[i].fds[which] >= 0) {
                    fds.push_back({running[i].fds[which], POLLIN, 0});
                    owners.push_back({i, which});
                }
        // A child may close both pipes and work on; the pause keeps this loop from spinning until
        // it ends.
        if (fds.empty()) usleep(5000);
        else if (poll(fds.data(), fds.size(), 50) > 0)
            for (size_t f = 0; f < fds.size(); ++f)
                if (fds[f].revents & (POLLIN | POLLHUP | POLLERR)) read_some(running[owners[f].first], owners[f].second);
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < running.size();) {
            Running& child = running[i];
            int status = 0;
            rusage usage{};
            // WNOHANG makes this a question, not a wait. The 50 ms limit on the poll above bounds
            // how long silent children go without being asked.
            const bool ended = wait4(child.pid, &status, WNOHANG, &usage) == child.pid;
            const bool late = !ended && now >= child.deadline;
            if (late) {
                kill(child.pid, SIGKILL);  // what it started is named and killed below
                wait4(child.pid, &status, 0, &usage);
            }
            if (!ended && !late) {
                ++i;
                continue;
            }
            finish(child, status, usage, late);
            // Must hold each other running child, or kill_leftovers would take them for orphans of
            // this run, as they too are children of this process.
            std::set<pid_t> others;
            for (const Running& other : running)
                if (other.pid != child.pid) others.insert(other.pid);
            kill_leftovers(child.pid, others, child.outcome.survivors);
            outcomes[child.index] = std::move(child.outcome);
            // The next child moves into position i, so i is not advanced here.
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    return outcomes;
}

ChildOutcome run_in_child(const ChildWork& work, double timeout_seconds) {
    return run_in_children({work}, timeout_seconds, 1).front();
}
