// What a check sees while it runs in its own child process: the plug-in's
// exports, the seed's random numbers, the level, and a channel back to the
// parent for failures, figures and the steps an --against run compares.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "hostside/drive/weighted_draw.h"
#include "hostside/host/plugin_library.h"
#include "validator/child_messages.h"

// Thrown by CheckContext::skip: the check cannot run here (no display, a
// missing locale); it is reported as skipped, never as passed.
struct CheckSkipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Kinds of step observations: they tell the comparison how to name the first
// differing byte.
enum class StepKind { image, packet, controls, text };

class CheckContext {
public:
    CheckContext(const VaxoExports& exports, const std::string& library, uint64_t seed, int level, bool tracing,
                 MessageChannel& channel);

    // The exports as the host calls them (through the guards of host_guards.h).
    const VaxoExports& plugin() const { return exports_; }
    const std::string& library() const { return library_; }
    uint64_t seed() const { return seed_; }
    int level() const { return level_; }
    std::mt19937_64& rng() { return rng_; }
    uint32_t random(uint32_t below);  // 0 .. below-1
    uint32_t random_bits() { return static_cast<uint32_t>(rng_()); }

    // `full` is the count at level 10; lower levels do their share, at least 1.
    int scaled(int full) const;

    // Records a failure; the check goes on. Only the first few messages travel.
    void fail(const std::string& what);
    bool expect(bool condition, const std::string& what) {
        if (!condition) fail(what);
        return condition;
    }
    int failures() const { return failures_; }
    [[noreturn]] void skip(const std::string& reason);

    void figure(const std::string& name, double value);

    // One step of a seeded sequence and what the host observed after it.
    bool tracing() const { return tracing_; }
    void step(const std::string& label, StepKind kind, const std::string& observation);

private:
    const VaxoExports& exports_;
    std::string library_;
    uint64_t seed_;
    int level_;
    bool tracing_;
    MessageChannel& channel_;
    std::mt19937_64 rng_;
    int failures_ = 0;
    int steps_ = 0;
};

// Bytes as lower-case hexadecimal, for observations.
std::string hex_of(const uint8_t* bytes, size_t size);
// One byte as "0x1F", for failure messages.
std::string hex_byte(uint8_t byte);

// A named operation of a random sequence and how often it is drawn against
// the others of its table.
template <typename Run>
struct WeightedOperation {
    const char* name;
    uint32_t weight;
    Run run;
};

// Draws one operation of `table` by weight (one random number below the total).
template <typename Run, size_t N>
const WeightedOperation<Run>& draw_operation(CheckContext& context, const WeightedOperation<Run> (&table)[N]) {
    return draw_weighted(table, [&context](uint32_t total) { return context.random(total); });
}
