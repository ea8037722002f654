#include "hostside/run/step_effect.h"

#include <cstring>
#include <vaxo/vaxo_exports.h>

#include "hostside/run/run_ports.h"

namespace {

const PacketField* find(const std::vector<PacketField>& fields, const char* name) {
    if (!name) return nullptr;
    for (const PacketField& field : fields)
        if (std::strcmp(field.layout->name, name) == 0) return &field;
    return nullptr;
}

uint32_t element(const std::vector<PacketField>& fields, const char* name, int index) {
    const PacketField* field = find(fields, name);
    return field && index < static_cast<int>(field->values.size()) ? field->values[index] : 0;
}

}  // namespace

StepEffect step_effect(const PacketRun& run, bool pulse_on) {
    StepEffect effect;
    effect.status = run.info.status;
    effect.controller = run.info.controller;
    if (run.info.status != VAXO_OK) return effect;
    const std::vector<PacketField> fields = decode_packet(run.block);
    const uint32_t flags = element(fields, "output_flags", 0);
    for (int p = 0; p < kRunPortCount; ++p) {
        const RunPort& port = kRunPorts[p];
        const uint32_t sent = element(fields, port.value_field, port.index);
        // A laser port set in both modes takes its value first, then its bits.
        if (port.value_flag && (flags & port.value_flag))
            effect.writes.push_back({p, port.value_flag, port.width_mask, sent & port.width_mask, sent});
        if (port.bits_flag && (flags & port.bits_flag)) {
            const uint32_t mask = element(fields, port.mask_field, port.index) & port.width_mask;
            effect.writes.push_back({p, port.bits_flag, mask, sent & mask, sent});
        }
    }
    if (pulse_on) {
        effect.pulse = true;
        effect.pulse_us = element(fields, "header.pulse_duration_us", 0);
    }
    for (int line = 0; line < 2; ++line) {
        if (!(flags & kRunSerials[line].flag)) continue;
        const PacketField* text = find(fields, kRunSerials[line].text_field);
        effect.serials.push_back({line, text ? text->text : std::string()});
    }
    return effect;
}
