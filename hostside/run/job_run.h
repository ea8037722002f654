// The job run: what the controllers' outputs are after each element of a job.
// Every output of every controller starts unknown; step k applies element
// k's packet (step_effect.h) to the controller it names: a value sets the
// whole output, a mask changes exactly its bits and leaves the others as
// they were. Outputs the controller does not offer and occupied bits are
// applied all the same, with a warning.
//
// A step can be replaced (an edit of one element) without going over the
// others: each bit keeps the sorted list of the steps that drive it, so the
// state of an output after any step is a binary search away, whatever the
// job's length.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostside/formats/controller_set.h"
#include "hostside/run/run_ports.h"
#include "hostside/run/step_effect.h"

// An output's bits: `value` holds the levels of the `known` bits.
struct PortState {
    uint32_t known = 0;
    uint32_t value = 0;
};

struct RunStep {
    std::string name;
    StepEffect effect;
    std::vector<std::string> warnings;  // each names the element, the output and the controller
};

class JobRun {
public:
    explicit JobRun(ControllerSet controllers = {});

    const ControllerSet& controllers() const { return controllers_; }
    // The controller of that index, or null when the set has none.
    const Controller* controller(uint32_t index) const;
    // "controller 0 (Scanner A)", or "controller 5 (not configured)".
    std::string controller_text(uint32_t index) const;

    size_t size() const { return steps_.size(); }
    const RunStep& step(size_t k) const { return steps_[k]; }  // k from 0

    // Room for `steps` steps in all, so that appending them moves none.
    void reserve(size_t steps) { steps_.reserve(steps); }
    void append(std::string name, StepEffect effect);
    // Replaces step k; the steps after it see the change at once.
    void replace(size_t k, std::string name, StepEffect effect);

    // The controllers any packet was addressed to, in index order.
    std::vector<uint32_t> controllers_used() const;
    // Whether any step drives port `port` (kRunPorts row) of the controller.
    bool drives(uint32_t controller, int port) const;
    // Whether any step changes that bit of a bit-wise port (bit 0 for a value port).
    bool drives_bit(uint32_t controller, int port, int bit) const;
    bool fires_pulse(uint32_t controller) const;
    bool sends_serial(uint32_t controller, int line) const;

    // The output after step k (k from 0), or before the job for k = -1.
    PortState state(uint32_t controller, int port, long k) const;
    // The bits of the port step k itself sets.
    PortState written(size_t k, int port) const;

    // Every warning of every step, in order, with its step (from 0).
    std::vector<std::pair<size_t, std::string>> warnings() const;

private:
    // The steps driving one bit of an output (one track for a value output),
    // or firing the pulse, or sending on a serial line; sorted.
    using Track = std::vector<uint32_t>;
    struct ControllerTracks {
        std::array<std::vector<Track>, kRunPortCount> ports;  // per bit, lowest first; one for values
        Track pulse;
        std::array<Track, 2> serials;
        size_t steps = 0;  // steps addressed to it
    };

    ControllerTracks& tracks_of(uint32_t controller);
    void index_step(size_t k, bool add);
    std::vector<std::string> warnings_of(const RunStep& step) const;

    ControllerSet controllers_;
    std::vector<RunStep> steps_;
    std::map<uint32_t, ControllerTracks> tracks_;
};
