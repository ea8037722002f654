// The job run as text for people and as JSON for scripts.
#pragma once

#include <string>
#include <vaxo/vaxo_exports.h>

#include "hostside/formats/json_text.h"
#include "hostside/run/job_run.h"

// An output's state: a value output as its number when every bit is known,
// "x" when none is; bit-wise outputs, and values partly known, as their bits,
// highest first, with x for an unknown bit.
std::string port_state_text(int port, const PortState& state);

// What a write changes: "DIGITAL8_1 bits 3..0 0101", "ANALOG10_1 512";
// bits a mask leaves alone amid the ones it changes are written "-".
std::string write_text(const PortWrite& write);

// "PULSE 250.000 ms", "SERIAL1 \"GO\\r\"".
std::string pulse_text(uint32_t duration_us);
std::string serial_text(const SerialSend& send);

// One line per step with its changes, its warnings below it, then the final
// state of every output the job drove.
std::string format_job_run(const JobRun& run);

// The same as one document: steps (changes, warnings, the state after the
// step), every warning, the final state.
Json job_run_json(const JobRun& run);

// The states of every driven output after each step, folded once over the
// job: calls `visit(k, states)` for k = 0..size-1 with the states after
// step k, per controller used (in controllers_used() order), per port.
struct RunStates {
    std::vector<uint32_t> controllers;
    std::vector<std::array<PortState, kRunPortCount>> ports;  // per controller above
};
template <typename Visit>
void for_each_state(const JobRun& run, Visit visit) {
    RunStates states;
    states.controllers = run.controllers_used();
    states.ports.resize(states.controllers.size());
    for (size_t k = 0; k < run.size(); ++k) {
        const StepEffect& effect = run.step(k).effect;
        for (size_t c = 0; c < states.controllers.size(); ++c) {
            if (effect.status != VAXO_OK || states.controllers[c] != effect.controller) continue;
            for (const PortWrite& write : effect.writes) {
                PortState& state = states.ports[c][write.port];
                state.known |= write.mask;
                state.value = (state.value & ~write.mask) | write.value;
            }
        }
        visit(k, states);
    }
}
