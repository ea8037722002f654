// The program's own standard output and standard error, taken before any
// plug-in code runs: duplicates of descriptors 1 and 2 that a plug-in does
// not know of, so that what it prints, closes or redirects never mixes with
// the results. Descriptor 1 itself then goes to standard error, where a
// plug-in's prints belong.
//
// Every write is checked: a failed or short write of the results (a full
// disk, a closed pipe, /dev/full) is remembered and reported at the end.
#pragma once

#include <memory>
#include <ostream>
#include <string>

class StandardStreams {
public:
    // Called first, before anything opens a file or the display: each of
    // descriptors 0 to 2 the program was started without is opened onto
    // /dev/null, so that no file or connection takes its number (where a
    // plug-in's prints, or the results, would reach it). Results for a
    // standard output that was closed still fail, as their writes would have.
    static void claim_closed_descriptors();
    // True when descriptor 1 was closed at the start.
    static bool output_was_closed();

    StandardStreams();
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    std::ostream& out();
    std::ostream& err();
    int err_fd() const;

    // Flushes the results; false with `error` set when any write of them
    // failed or fell short.
    bool finish(std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
