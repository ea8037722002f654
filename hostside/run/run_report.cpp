#include "hostside/run/run_report.h"

#include <fmt/format.h>
#include <vaxo/vaxo_exports.h>

#include "hostside/formats/output_names.h"

namespace {

std::string bits_text(int width, uint32_t known, uint32_t value, char unknown) {
    std::string out;
    for (int bit = width - 1; bit >= 0; --bit)
        out += !(known >> bit & 1) ? unknown : (value >> bit & 1) ? '1' : '0';
    return out;
}

int highest_bit(uint32_t mask) {
    int bit = 31;
    while (bit > 0 && !(mask >> bit & 1)) --bit;
    return bit;
}

int lowest_bit(uint32_t mask) {
    int bit = 0;
    while (bit < 31 && !(mask >> bit & 1)) ++bit;
    return bit;
}

Json state_json(int port, const PortState& state) {
    const RunPort& row = kRunPorts[port];
    return {{"output", row.name},
            {"width", port_width(row)},
            {"known", state.known},
            {"value", state.value},
            {"state", port_state_text(port, state)}};
}

Json change_json(const PortWrite& write) {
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
    if (!row.bit_rows && state.known == row.width_mask) return std::to_string(state.value);
    if (!row.bit_rows && state.known == 0) return "x";
    return bits_text(width, state.known, state.value, 'x');
}

std::string write_text(const PortWrite& write) {
    const RunPort& row = kRunPorts[write.port];
    const std::string name = row.name;
    if (write.flag == row.value_flag) return name + " " + std::to_string(write.value);
    if (write.mask == 0) return name + " bits none";
    const int high = highest_bit(write.mask);
    const int low = lowest_bit(write.mask);
    if (high == low) return fmt::format("{} bit {} {}", name, high, write.value >> high & 1);
    return fmt::format("{} bits {}..{} {}", name, high, low,
                       bits_text(high - low + 1, write.mask >> low, write.value >> low, '-'));
}

std::string pulse_text(uint32_t duration_us) {
    return fmt::format("PULSE {}.{:03} ms", duration_us / 1000, duration_us % 1000);
}

std::string serial_text(const SerialSend& send) {
    return std::string(kRunSerials[send.line].name) + " \"" + escape_text(send.text) + "\"";
}

std::string format_job_run(const JobRun& run) {
    std::string out;
    for (size_t k = 0; k < run.size(); ++k) {
        const RunStep& step = run.step(k);
        const StepEffect& effect = step.effect;
        std::vector<std::string> changes;
        if (effect.status == VAXO_OK) {
            for (const PortWrite& write : effect.writes) changes.push_back(write_text(write));
            if (effect.pulse) changes.push_back(pulse_text(effect.pulse_us));
            for (const SerialSend& send : effect.serials) changes.push_back(serial_text(send));
        }
        std::string line = fmt::format("step {} \"{}\" {}:", k + 1, escape_text(step.name),
                                       run.controller_text(effect.controller));
        if (effect.status != VAXO_OK) line += " no packet";
        else if (changes.empty()) line += " sets nothing";
        for (size_t i = 0; i < changes.size(); ++i) line += (i ? ", " : " ") + changes[i];
        out += line + "\n";
        for (const std::string& warning : step.warnings) out += "  warning: " + warning + "\n";
    }
    out += "final state:\n";
    RunStates final_states;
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
    for_each_state(run, [&](size_t k, const RunStates& states) {
        const RunStep& step = run.step(k);
        const StepEffect& effect = step.effect;
        Json changes = Json::array();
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
        if (k + 1 != run.size()) return;
        for (size_t c = 0; c < states.controllers.size(); ++c) {
            const uint32_t index = states.controllers[c];
            const Controller* controller = run.controller(index);
            Json outputs = Json::array();
            for (int p = 0; p < kRunPortCount; ++p)
                if (run.drives(index, p)) outputs.push_back(state_json(p, states.ports[c][p]));
            final_state.push_back({{"controller", index},
                                   {"label", controller ? Json(controller->label) : Json(nullptr)},
                                   {"outputs", outputs}});
        }
    });
    Json warnings = Json::array();
    for (const auto& [k, warning] : run.warnings()) warnings.push_back({{"step", k + 1}, {"text", warning}});
    return {{"steps", steps}, {"warnings", warnings}, {"final", final_state}};
}
