// Runs a piece of work in a forked child with a timeout. The child reports
// through a pipe of its own, each message signed with a token the parent
// chose after the fork; its stdout and stderr are captured, so a crash, an
// abort, a hang or a sanitizer report is the work's failure and the parent
// goes on. Each child leads a process group of its own: whatever it started
// and left running is killed when it ends, and named.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildOutcome {
    enum class End { exited, signalled, timed_out };
    End end = End::exited;
    int code = 0;                    // exit status, or the signal
    std::string token;               // what each of its messages must carry
    std::string messages;            // the message pipe, as written
    std::string output;              // the tail of what the child printed
    std::string sanitizer_report;    // first line of a sanitizer report, if any
    std::string memcheck_report;     // valgrind's first error and where, if any
    std::vector<std::string> survivors;  // "pid 123 (sleep)": processes left behind, killed
    long peak_resident_kib = 0;      // the child's own peak resident memory
    double seconds = 0;
};

// `work` gets the write end of the message pipe and the run's token, and
// returns the exit status.
using ChildWork = std::function<int(int channel_fd, const std::string& token)>;

ChildOutcome run_in_child(const ChildWork& work, double timeout_seconds);

// Runs each of `works` in a child of its own, at most `jobs` at a time,
// each with its own timeout; the outcomes in the order of `works`.
std::vector<ChildOutcome> run_in_children(const std::vector<ChildWork>& works, double timeout_seconds, int jobs);

// "SIGSEGV (Segmentation fault)"
std::string signal_name(int signal);
