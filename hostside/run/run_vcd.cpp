/*
 * Writes the job run as a Value Change Dump. The header declares the variables controller by
 * controller and collects them in a list; the dump then sets each to its starting value, and
 * for_each_state supplies the states after each element. Each variable remembers the text it wrote
 * last, so only changes are output. A vector value is separated from its identifier by a space, a
 * scalar one is not, as the format demands.
 */
#include "hostside/run/run_vcd.h"
#include <vaxo/vaxo_exports.h>

#include "hostside/run/run_report.h"

namespace {

// Identifiers from the printable characters '!'..'~', as short as they go.
std::string identifier(size_t n) {
    // Base 94 digits, lowest first: 0 gives "!", 93 gives "~", and 94 gives "!" followed by a
    // double quote. The loop body runs before the test so that 0 still gets one character.
    std::string id;
    do {
        id += static_cast<char>('!' + n % 94);
        n /= 94;
    } while (n);
    return id;
}

struct Variable {
    size_t controller;  // position in RunStates::controllers
    int port;           // kRunPorts row, or -1 for the pulse
    int width;
    std::string id;
    std::string last;   // the value written last
};

// Known 0x0F and value 0x05 at width 8 give "bxxxx0101".
std::string vector_value(int width, const PortState& state) {
    std::string bits = "b";
    for (int bit = width - 1; bit >= 0; --bit)
        bits += !(state.known >> bit & 1) ? 'x' : (state.value >> bit & 1) ? '1' : '0';
    return bits;
}

}  // namespace

std::string job_run_vcd(const JobRun& run) {
    std::string out =
        "$version vaxo-workbench run $end\n"
        "$comment one time unit is one element of the job: #0 is the state before the job, #k the state after "
        "element k $end\n"
        "$timescale 1 us $end\n";
    // for_each_state takes its controllers from the same call, so a position in this list also
    // indexes the states it passes.
    const std::vector<uint32_t> controllers = run.controllers_used();
    std::vector<Variable> variables;
    for (size_t c = 0; c < controllers.size(); ++c) {
        out += "$scope module controller_" + std::to_string(controllers[c]) + " $end\n";
        for (int p = 0; p < kRunPortCount; ++p) {
            if (!run.drives(controllers[c], p)) continue;
            // The identifier comes from the list's size before the insertion, so it is unique
            // across all controllers, pulses included.
            variables.push_back({c, p, port_width(kRunPorts[p]), identifier(variables.size()), ""});
            out += "$var wire " + std::to_string(variables.back().width) + " " + variables.back().id + " " +
                   kRunPorts[p].name + " $end\n";
        }
        variables.push_back({c, -1, 1, identifier(variables.size()), ""});
        out += "$var wire 1 " + variables.back().id + " PULSE $end\n";
        out += "$upscope $end\n";
    }
    out += "$enddefinitions $end\n#0\n$dumpvars\n";
    for (Variable& variable : variables) {
        variable.last = variable.port < 0 ? "x" : vector_value(variable.width, PortState());
        out += variable.port < 0 ? variable.last + variable.id + "\n" : variable.last + " " + variable.id + "\n";
    }
    out += "$end\n";
    for_each_state(run, [&](size_t k, const RunStates& states) {
        // The time stamp is written even when nothing changes, which keeps time k equal to element
        // k.
        out += "#" + std::to_string(k + 1) + "\n";
        const StepEffect& effect = run.step(k).effect;
        for (Variable& variable : variables) {
            const uint32_t controller = states.controllers[variable.controller];
            std::string value;
            if (variable.port < 0)
                value = effect.status == VAXO_OK && effect.controller == controller && effect.pulse ? "1" : "0";
            else
                value = vector_value(variable.width, states.ports[variable.controller][variable.port]);
            if (value == variable.last) continue;
            variable.last = value;
            out += variable.port < 0 ? value + variable.id + "\n" : value + " " + variable.id + "\n";
        }
    });
    return out;
}
