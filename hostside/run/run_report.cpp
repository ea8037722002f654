/*
 * Renders a finished job run as text lines or as a JSON document. Both take each step's effect for
 * what changed and use for_each_state to fold the writes into output states. The append_ functions
 * add to one shared string, and the functions returning a string wrap them, so a change reads the
 * same in both forms. Step indexes count from 0 inside and are shown from 1.
 */
#include "hostside/run/run_report.h"

#include <fmt/format.h>
#include <vaxo/vaxo_exports.h>

#include "hostside/formats/output_names.h"

namespace {

// Of a mask with a bit set.
int highest_bit(uint32_t mask) { return 31 - __builtin_clz(mask); }
int lowest_bit(uint32_t mask) { return __builtin_ctz(mask); }

// Writes bit width-1 first, taking `unknown` wherever `known` has a 0. Width 4, known 1101 and
// value 0101 give "01x1" with 'x' as the filler. The width must not exceed 32, the size of the
// buffer.
void append_bits(std::string& out, int width, uint32_t known, uint32_t value, char unknown) {
    char bits[32];
    for (int i = 0; i < width; ++i) {
        const int bit = width - 1 - i;
        bits[i] = !(known >> bit & 1) ? unknown : (value >> bit & 1) ? '1' : '0';
    }
    out.append(bits, static_cast<size_t>(width));
}

std::string bits_text(int width, uint32_t known, uint32_t value, char unknown) {
    std::string out;
    append_bits(out, width, known, value, unknown);
    return out;
}

// The texts below, added to the end of `out`: the report of a long job is
// one string, made without a string or a parsed format per change.
void append_number(std::string& out, uint64_t number) {
    const fmt::format_int digits(number);
    out.append(digits.data(), digits.size());
}

// The flag picks the form: a write made under the port's value flag is a plain number, anything
// else is described by its mask.
void append_write(std::string& out, const PortWrite& write) {
    const RunPort& row = kRunPorts[write.port];
    out += row.name;
    if (write.flag == row.value_flag) {
        out += ' ';
        append_number(out, write.value);
        return;
    }
    // A packet can set the bits flag with an empty mask. This must be caught before the bit
    // searches below, whose builtins are undefined for zero.
    if (write.mask == 0) {
        out += " bits none";
        return;
    }
    const int high = highest_bit(write.mask);
    const int low = lowest_bit(write.mask);
    if (high == low) {
        out += " bit ";
        append_number(out, static_cast<uint64_t>(high));
        out += (write.value >> high & 1) ? " 1" : " 0";
        return;
    }
    out += " bits ";
    append_number(out, static_cast<uint64_t>(high));
    out += "..";
    append_number(out, static_cast<uint64_t>(low));
    out += ' ';
    // Shifting by `low` drops the untouched bits below the range. Mask 0xB0 with value 0x90 has
    // high 7 and low 4, so the four bits print as "bits 7..4 1-01".
    append_bits(out, high - low + 1, write.mask >> low, write.value >> low, '-');
}

// Integer arithmetic keeps exactly three decimals with their leading zeros: 250050 us gives 250
// and a rest of 50, printed as "PULSE 250.050 ms".
void append_pulse(std::string& out, uint32_t duration_us) {
    out += "PULSE ";
    append_number(out, duration_us / 1000);
    const uint32_t us = duration_us % 1000;
    const char fraction[] = {'.', static_cast<char>('0' + us / 100), static_cast<char>('0' + us / 10 % 10),
                             static_cast<char>('0' + us % 10)};
    out.append(fraction, sizeof fraction);
    out += " ms";
}

void append_serial(std::string& out, const SerialSend& send) {
    out += kRunSerials[send.line].name;
    out += " \"";
    append_escaped(out, send.text);
    out += '"';
}

// Gives the raw masks next to the text, since `value` alone cannot tell an unknown bit from a 0.
Json state_json(int port, const PortState& state) {
    const RunPort& row = kRunPorts[port];
    return {{"output", row.name},
            {"width", port_width(row)},
            {"known", state.known},
            {"value", state.value},
            {"state", port_state_text(port, state)}};
}

Json change_json(const PortWrite& write) {
    // A flag the catalogue does not know yields an empty name rather than a failure.
    const OutputName* flag = find_output(write.flag);
    return {{"output", kRunPorts[write.port].name},
            {"flag", flag ? flag->name : ""},
            {"mask", write.mask},
            {"value", write.value},
            {"text", write_text(write)}};
}

}  // namespace

std::string port_state_text(int port, const PortState& state) {
    const RunPort& row = kRunPorts[port];
    const int width = port_width(row);
    // Only a fully known value may be shown as a number. An 8-bit value port with known 0x0F and
    // value 0x05 falls through both tests and reads "xxxx0101".
    if (!row.bit_rows && state.known == row.width_mask) return std::to_string(state.value);
    if (!row.bit_rows && state.known == 0) return "x";
    return bits_text(width, state.known, state.value, 'x');
}

std::string write_text(const PortWrite& write) {
    std::string out;
    append_write(out, write);
    return out;
}

std::string pulse_text(uint32_t duration_us) {
    std::string out;
    append_pulse(out, duration_us);
    return out;
}

std::string serial_text(const SerialSend& send) {
    std::string out;
    append_serial(out, send);
    return out;
}

std::string format_job_run(const JobRun& run) {
    std::string out;
    out.reserve(run.size() * 96);  // about a step's line with a change or two: few regrowths
    // A job names few controllers, each of them on many steps.
    std::vector<std::pair<uint32_t, std::string>> controller_texts;
    // Looks the controller's text up once and keeps it. The returned reference lasts only until
    // the next new controller, as emplace_back may move the vector's elements, so use it at once.
    auto controller_text = [&](uint32_t index) -> const std::string& {
        for (const auto& [known, text] : controller_texts)
            if (known == index) return text;
        return controller_texts.emplace_back(index, run.controller_text(index)).second;
    };
    for (size_t k = 0; k < run.size(); ++k) {
        const RunStep& step = run.step(k);
        const StepEffect& effect = step.effect;
        out += "step ";
        append_number(out, k + 1);
        out += " \"";
        append_escaped(out, step.name);
        out += "\" ";
        out += controller_text(effect.controller);
        out += ':';
        // Tested first because a step without a packet has an empty effect too, and would
        // otherwise read as one that sets nothing. Its warnings are still listed below.
        if (effect.status != VAXO_OK) {
            out += " no packet";
        } else if (effect.writes.empty() && !effect.pulse && effect.serials.empty()) {
            out += " sets nothing";
        } else {
            const char* separator = " ";
            // Puts a space before the first change and a comma before each later one; it must run
            // before the append it belongs to.
            auto next = [&] {
                out += separator;
                separator = ", ";
            };
            for (const PortWrite& write : effect.writes) next(), append_write(out, write);
            if (effect.pulse) next(), append_pulse(out, effect.pulse_us);
            for (const SerialSend& send : effect.serials) next(), append_serial(out, send);
        }
        out += '\n';
        for (const std::string& warning : step.warnings) {
            out += "  warning: ";
            out += warning;
            out += '\n';
        }
    }
    out += "final state:\n";
    RunStates final_states;
    // The fold reuses one RunStates for all steps, so the last one is copied out. A job without
    // steps never calls the visitor, which leaves the controller list empty and gives the "no
    // output was driven" line.
    for_each_state(run, [&](size_t k, const RunStates& states) {
        if (k + 1 == run.size()) final_states = states;
    });
    if (final_states.controllers.empty()) out += "  no output was driven\n";
    for (size_t c = 0; c < final_states.controllers.size(); ++c) {
        const uint32_t index = final_states.controllers[c];
        out += "  " + run.controller_text(index) + ":\n";
        for (int p = 0; p < kRunPortCount; ++p)
            if (run.drives(index, p))
                out += fmt::format("    {:<12} {}\n", kRunPorts[p].name, port_state_text(p, final_states.ports[c][p]));
        for (int line = 0; line < 2; ++line) {
            if (!run.sends_serial(index, line)) continue;
            // The last text this line sent.
            for (size_t k = run.size(); k-- > 0;) {
                const StepEffect& effect = run.step(k).effect;
                if (effect.status != VAXO_OK || effect.controller != index) continue;
                const SerialSend* sent = nullptr;
                // Runs to the end without a break, so the last of several sends in one step wins.
                for (const SerialSend& send : effect.serials)
                    if (send.line == line) sent = &send;
                if (!sent) continue;
                out += fmt::format("    {:<12} last sent \"{}\" (step {})\n", kRunSerials[line].name,
                                   escape_text(sent->text), k + 1);
                break;
            }
        }
    }
    return out;
}

Json job_run_json(const JobRun& run) {
    Json steps = Json::array();
    Json final_state = Json::array();
    // One fold serves both the state after each step and the final state. An empty job gives empty
    // arrays for both.
    for_each_state(run, [&](size_t k, const RunStates& states) {
        const RunStep& step = run.step(k);
        const StepEffect& effect = step.effect;
        Json changes = Json::array();
        // A step without a packet keeps its entry, with its status and an empty list of changes.
        if (effect.status == VAXO_OK) {
            for (const PortWrite& write : effect.writes) changes.push_back(change_json(write));
            if (effect.pulse)
                changes.push_back({{"output", "PULSE"}, {"duration_us", effect.pulse_us}, {"text", pulse_text(effect.pulse_us)}});
            for (const SerialSend& send : effect.serials)
                changes.push_back({{"output", kRunSerials[send.line].name},
                                   {"sent", stored_text_json(send.text)},
                                   {"text", serial_text(send)}});
        }
        Json after = Json::object();
        // Lists every controller the job uses, not just the one this step addresses, so each
        // step's state is complete by itself.
        for (size_t c = 0; c < states.controllers.size(); ++c) {
            Json outputs = Json::object();
            for (int p = 0; p < kRunPortCount; ++p)
                if (run.drives(states.controllers[c], p))
                    outputs[kRunPorts[p].name] = port_state_text(p, states.ports[c][p]);
            after["controller_" + std::to_string(states.controllers[c])] = outputs;
        }
        steps.push_back({{"step", k + 1},
                         {"name", step.name},
                         {"controller", effect.controller},
                         {"status", effect.status},
                         {"changes", changes},
                         {"warnings", step.warnings},
                         {"state", after}});
        // Past this point only the last step continues, when `states` holds the end of the job.
        if (k + 1 != run.size()) return;
        for (size_t c = 0; c < states.controllers.size(); ++c) {
            const uint32_t index = states.controllers[c];
            const Controller* controller = run.controller(index);
            Json outputs = Json::array();
            for (int p = 0; p < kRunPortCount; ++p)
                if (run.drives(index, p)) outputs.push_back(state_json(p, states.ports[c][p]));
            // The label is null when the run has no controller of this index.
            final_state.push_back({{"controller", index},
                                   {"label", controller ? Json(controller->label) : Json(nullptr)},
                                   {"outputs", outputs}});
        }
    });
    Json warnings = Json::array();
    for (const auto& [k, warning] : run.warnings()) warnings.push_back({{"step", k + 1}, {"text", warning}});
    return {{"steps", steps}, {"warnings", warnings}, {"final", final_state}};
}
