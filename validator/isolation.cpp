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

ChildOutcome run_in_child(const std::function<int(int)>& work, double timeout_seconds) {
    ChildOutcome outcome;
    int messages[2], output[2];
    if (pipe2(messages, O_CLOEXEC) != 0) {
        outcome.end = ChildOutcome::End::exited;
        outcome.code = 126;
        outcome.output = std::string("cannot make a pipe: ") + std::strerror(errno);
        return outcome;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(messages[0]);
        close(messages[1]);
        outcome.code = 126;
        outcome.output = std::string("cannot make a pipe: ") + std::strerror(errno);
        return outcome;
    }
    std::fflush(nullptr);  // nothing buffered may be written twice
    const auto started = std::chrono::steady_clock::now();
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
        outcome.code = 126;
        outcome.output = std::string("cannot fork: ") + std::strerror(errno);
        return outcome;
    }

    const auto deadline = started + std::chrono::duration<double>(timeout_seconds);
    std::string pending;
    pollfd fds[2] = {{messages[0], POLLIN, 0}, {output[0], POLLIN, 0}};
    auto drain = [&](int wait_ms) {
        const int ready = poll(fds, 2, wait_ms);
        if (ready <= 0) return false;
        bool got = false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                continue;
            }
            got = true;
            if (i == 0) {
                pending.append(buffer, static_cast<size_t>(n));
                split_lines(pending, outcome.lines);
            } else {
                const std::string chunk(buffer, static_cast<size_t>(n));
                find_sanitizer_report(outcome.output + chunk, outcome.sanitizer_report);
                outcome.output += chunk;
                keep_tail(outcome.output, 4 * kOutputKept);
            }
        }
        return got;
    };
    int status = 0;
    bool reaped = false;
    // A child's own children may keep the pipes open after it ended, so the
    // end of the child, not of the pipes, ends the wait.
    while (!reaped) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (fds[0].fd >= 0 || fds[1].fd >= 0)
            drain(static_cast<int>(std::min<long long>(left.count(), 50)));
        else
            usleep(5000);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        reaped = done == pid;
    }
    if (reaped) {
        while ((fds[0].fd >= 0 || fds[1].fd >= 0) && drain(0)) {
        }
        if (WIFSIGNALED(status)) {
            outcome.end = ChildOutcome::End::signalled;
            outcome.code = WTERMSIG(status);
        } else {
            outcome.end = ChildOutcome::End::exited;
            outcome.code = WEXITSTATUS(status);
        }
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        outcome.end = ChildOutcome::End::timed_out;
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    keep_tail(outcome.output, kOutputKept);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return outcome;
}
