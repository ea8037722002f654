// Runs a piece of work in a forked child with a timeout. The child reports
// through a pipe, one line per message; its stdout and stderr are captured, so
// a crash, an abort, a hang or a sanitizer report is the work's failure and
// the parent goes on.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildOutcome {
    enum class End { exited, signalled, timed_out };
    End end = End::exited;
    int code = 0;                    // exit status, or the signal
    std::vector<std::string> lines;  // messages, in order
    std::string output;              // the tail of what the child printed
    std::string sanitizer_report;    // first line of a sanitizer report, if any
    double seconds = 0;
};

// `work` gets the write end of the message pipe and returns the exit status.
ChildOutcome run_in_child(const std::function<int(int channel_fd)>& work, double timeout_seconds);

// Runs each of `works` in a child of its own, at most `jobs` at a time,
// each with its own timeout; the outcomes in the order of `works`.
std::vector<ChildOutcome> run_in_children(const std::vector<std::function<int(int channel_fd)>>& works,
                                          double timeout_seconds, int jobs);

// "SIGSEGV (Segmentation fault)"
std::string signal_name(int signal);
