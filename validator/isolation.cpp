#include "validator/isolation.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kOutputKept = 4096;

void keep_tail(std::string& text, size_t limit) {
    if (text.size() > limit) text.erase(0, text.size() - limit);
}

// Messages arrive in pieces; complete lines go to `lines`.
void split_lines(std::string& pending, std::vector<std::string>& lines) {
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(pending.substr(start, end - start));
    pending.erase(0, start);
}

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

}  // namespace

std::string signal_name(int signal) {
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
    std::string pending;
    ChildOutcome outcome;
    std::chrono::steady_clock::time_point started, deadline;
};

bool start(Running& child, const std::function<int(int)>& work, double timeout_seconds) {
    int messages[2], output[2];
    if (pipe2(messages, O_CLOEXEC) != 0) {
        child.outcome.code = 126;
        child.outcome.output = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(messages[0]);
        close(messages[1]);
        child.outcome.code = 126;
        child.outcome.output = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);  // nothing buffered may be written twice
    child.started = std::chrono::steady_clock::now();
    child.deadline = child.started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(timeout_seconds));
    const pid_t pid = fork();
    if (pid == 0) {
        close(messages[0]);
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        const int status = work(messages[1]);
        std::fflush(nullptr);
        _exit(status);  // no teardown of what the check left behind
    }
    close(messages[1]);
    close(output[1]);
    if (pid < 0) {
        close(messages[0]);
        close(output[0]);
        child.outcome.code = 126;
        child.outcome.output = std::string("cannot fork: ") + std::strerror(errno);
        return false;
    }
    child.pid = pid;
    child.fds[0] = messages[0];
    child.fds[1] = output[0];
    return true;
}

// Reads what is there; false when nothing was.
bool read_some(Running& child, int which) {
    char buffer[65536];
    const ssize_t n = read(child.fds[which], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        close(child.fds[which]);
        child.fds[which] = -1;
        return false;
    }
    if (which == 0) {
        child.pending.append(buffer, static_cast<size_t>(n));
        split_lines(child.pending, child.outcome.lines);
    } else {
        const std::string chunk(buffer, static_cast<size_t>(n));
        find_sanitizer_report(child.outcome.output + chunk, child.outcome.sanitizer_report);
        child.outcome.output += chunk;
        keep_tail(child.outcome.output, 4 * kOutputKept);
    }
    return true;
}

void drain_now(Running& child) {
    for (int which = 0; which < 2; ++which) {
        while (child.fds[which] >= 0) {
            pollfd fd = {child.fds[which], POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0 || !read_some(child, which)) break;
        }
    }
}

void finish(Running& child, int status, bool timed_out) {
    drain_now(child);
    for (int& fd : child.fds)
        if (fd >= 0) close(fd), fd = -1;
    ChildOutcome& outcome = child.outcome;
    if (timed_out) {
        outcome.end = ChildOutcome::End::timed_out;
    } else if (WIFSIGNALED(status)) {
        outcome.end = ChildOutcome::End::signalled;
        outcome.code = WTERMSIG(status);
    } else {
        outcome.end = ChildOutcome::End::exited;
        outcome.code = WEXITSTATUS(status);
    }
    keep_tail(outcome.output, kOutputKept);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
}

}  // namespace

std::vector<ChildOutcome> run_in_children(const std::vector<std::function<int(int)>>& works, double timeout_seconds,
                                          int jobs) {
    std::vector<ChildOutcome> outcomes(works.size());
    std::vector<Running> running;
    size_t next = 0;
    while (next < works.size() || !running.empty()) {
        while (next < works.size() && static_cast<int>(running.size()) < std::max(jobs, 1)) {
            Running child;
            child.index = next;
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
        if (fds.empty()) usleep(5000);
        else if (poll(fds.data(), fds.size(), 50) > 0)
            for (size_t f = 0; f < fds.size(); ++f)
                if (fds[f].revents & (POLLIN | POLLHUP | POLLERR)) read_some(running[owners[f].first], owners[f].second);
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < running.size();) {
            Running& child = running[i];
            int status = 0;
            const bool ended = waitpid(child.pid, &status, WNOHANG) == child.pid;
            const bool late = !ended && now >= child.deadline;
            if (late) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
            }
            if (!ended && !late) {
                ++i;
                continue;
            }
            finish(child, status, late);
            outcomes[child.index] = std::move(child.outcome);
            running.erase(running.begin() + static_cast<long>(i));
        }
    }
    return outcomes;
}

ChildOutcome run_in_child(const std::function<int(int)>& work, double timeout_seconds) {
    return run_in_children({work}, timeout_seconds, 1).front();
}
