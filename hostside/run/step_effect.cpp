/*
 * Turns a packet's bytes into a StepEffect. The output flags decide which ports of kRunPorts and
 * which serial lines are read; fields whose flag is clear are ignored, whatever they hold. Values
 * and masks are cut to the port's width before they become writes, while the uncut value is kept
 * beside them. The pulse is taken on the caller's word, not from the packet.
 */
#include "hostside/run/step_effect.h"

#include <array>
#include <vaxo/vaxo_exports.h>

#include "hostside/run/run_ports.h"

namespace {

// The packet fields a step reads, found in the layout once: a run reads the
// same fields of every packet.
struct StepFields {
    const PacketFieldLayout* flags;
    const PacketFieldLayout* pulse_us;
    std::array<const PacketFieldLayout*, kRunPortCount> values;
    std::array<const PacketFieldLayout*, kRunPortCount> masks;
    std::array<const PacketFieldLayout*, 2> texts;
};

// Passes a null name through as a null field: a port without a bit mode has no mask field, and its
// mask is never read.
const PacketFieldLayout* field_named(const char* name) { return name ? find_packet_field(name) : nullptr; }

const StepFields& step_fields() {
    // Built on the first call rather than at start-up, when kRunPorts, initialized in another
    // source file, might still be empty.
    static const StepFields fields = [] {
        StepFields f{field_named("output_flags"), field_named("header.pulse_duration_us"), {}, {}, {}};
        for (int p = 0; p < kRunPortCount; ++p) {
            f.values[p] = field_named(kRunPorts[p].value_field);
            f.masks[p] = field_named(kRunPorts[p].mask_field);
        }
        for (int line = 0; line < 2; ++line) f.texts[line] = field_named(kRunSerials[line].text_field);
        return f;
    }();
    return fields;
}

}  // namespace

void PortWrites::push_back(const PortWrite& write) {
    if (spilled_.empty() && size_ < kInStep) {
        first_[size_++] = write;
        return;
    }
    // The fourth write moves the first three over before it is added, so that all stay contiguous
    // and begin() can switch to the vector. Pointers taken from begin() earlier then no longer see
    // the whole list.
    if (spilled_.empty()) spilled_.assign(first_.begin(), first_.end());
    spilled_.push_back(write);
    ++size_;
}

StepEffect step_effect(const PacketRun& run, bool pulse_on) {
    return step_effect(run.info, run.block.data(), run.block.size(), pulse_on);
}

StepEffect step_effect(const PacketResultInfo& info, const uint8_t* block, size_t size, bool pulse_on) {
    StepEffect effect;
    effect.status = info.status;
    effect.controller = info.controller;
    // Without a packet the block is not read; the effect carries only status and controller.
    if (info.status != VAXO_OK) return effect;
    const StepFields& fields = step_fields();
    const uint32_t flags = packet_value(block, size, fields.flags, 0);
    for (int p = 0; p < kRunPortCount; ++p) {
        const RunPort& port = kRunPorts[p];
        const bool as_value = port.value_flag && (flags & port.value_flag);
        const bool as_bits = port.bits_flag && (flags & port.bits_flag);
        if (!as_value && !as_bits) continue;
        const uint32_t sent = packet_value(block, size, fields.values[p], port.index);
        // A laser port set in both modes takes its value first, then its bits.
        if (as_value) effect.writes.push_back({p, port.value_flag, port.width_mask, sent & port.width_mask, sent});
        // An empty mask still makes a write, so the report can show that the flag was set. In a
        // laser port set in both modes this write repeats bits of the same sent value: 0xF0 with
        // mask 0x0F stays 0xF0.
        if (as_bits) {
            const uint32_t mask = packet_value(block, size, fields.masks[p], port.index) & port.width_mask;
            effect.writes.push_back({p, port.bits_flag, mask, sent & mask, sent});
        }
    }
    if (pulse_on) {
        effect.pulse = true;
        effect.pulse_us = packet_value(block, size, fields.pulse_us, 0);
    }
    for (int line = 0; line < 2; ++line) {
        // The flag alone decides; a line whose text is empty still counts as a send.
        if (!(flags & kRunSerials[line].flag)) continue;
        effect.serials.push_back({line, std::string(packet_text(block, size, fields.texts[line]))});
    }
    return effect;
}
