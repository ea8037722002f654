/*
 * Turns the decoded fields of a packet into display rows, and a serial byte string into pieces to
 * draw. virtual_outputs walks the output catalogue once, in order; for each entry it picks a kind,
 * looks the fields up by name and fills in what that kind shows. A missing field or index reads as
 * 0, so an incomplete packet still gives its rows. With a null controller no row is offered, but
 * the packet's values are still read.
 */
#include "workbench/window/virtual_controller_model.h"

#include <wx/intl.h>

#include <vaxo/host_records.h>

#include "hostside/formats/output_names.h"

namespace {

using Kind = VirtualOutput::Kind;

// The rows follow the host side's output catalogue, which lists them in the
// panel's order; the pulse, which has no output flag, stands before the serial
// interfaces as in the panel.
const char* const kPulseLabel = wxTRANSLATE("Pulse Output");
constexpr const char* kPulseField = "header.pulse_duration_us";

Kind kind_of(const OutputName& output) {
    if (is_text_output(output)) return Kind::terminal;
    return is_bit_output(output) ? Kind::lamps : Kind::bar;
}

const PacketField* find(const std::vector<PacketField>& fields, const char* name) {
    if (!name) return nullptr;
    for (const PacketField& field : fields)
        if (std::string(field.layout->name) == name) return &field;
    return nullptr;
}

uint32_t element(const PacketField* field, int index) {
    return field && index < static_cast<int>(field->values.size()) ? field->values[index] : 0;
}

// The translated label with its number put in by replacement, so a catalog
// never acts as a format.
wxString label_of(const OutputName& output) {
    return wxString::FromUTF8(output_label(output, wxGetTranslation(output.label_format).utf8_string()));
}

VirtualOutput pulse_row(const std::vector<PacketField>& fields, const ControllerConfig* controller, bool pulse_on) {
    VirtualOutput out;
    out.kind = Kind::pulse;
    out.label = wxGetTranslation(kPulseLabel);
    out.offered = controller != nullptr;
    out.active = pulse_on;
    // The header word counts only with the pulse on; otherwise the duration is 0 whatever the
    // packet holds.
    out.duration_us = pulse_on ? element(find(fields, kPulseField), 0) : 0;
    return out;
}

}  // namespace

std::vector<VirtualOutput> virtual_outputs(const std::vector<PacketField>& fields,
                                           const ControllerConfig* controller, bool pulse_on) {
    const uint32_t offers = controller ? controller->capability_flags : 0;
    const uint32_t flags = element(find(fields, "output_flags"), 0);
    std::vector<VirtualOutput> outputs;
    bool pulse_shown = false;
    for (const OutputName& row : kOutputNames) {
        // The first text output brings the pulse row in ahead of it; pulse_shown keeps later text
        // outputs from adding another.
        if (is_text_output(row) && !pulse_shown) {
            outputs.push_back(pulse_row(fields, controller, pulse_on));
            pulse_shown = true;
        }
        VirtualOutput out;
        out.kind = kind_of(row);
        out.label = label_of(row);
        out.flag = row.flag;
        out.offered = controller && (offers & row.flag);
        out.active = (flags & row.flag) != 0;
        const PacketField* value = find(fields, row.packet_value.name);
        const int index = row.packet_value.index;
        switch (out.kind) {
            case Kind::lamps: {
                const uint32_t level = element(value, index);
                // With the flag off the mask counts as 0, so the level is ignored and all lamps
                // come out unchanged. For four bits, a mask of 0101 and a level of 0001 give
                // unchanged, cleared, unchanged, set.
                const uint32_t mask = out.active ? element(find(fields, row.mask_field), index) : 0;
                for (int bit = output_bits(row) - 1; bit >= 0; --bit) {
                    const uint32_t b = 1u << bit;
                    out.lamps.push_back(!(mask & b) ? LampState::unchanged
                                                    : (level & b) ? LampState::set : LampState::cleared);
                }
                break;
            }
            case Kind::bar:
                // Unlike the lamps, the level is filled in even when the flag is off; active tells
                // the two cases apart.
                out.value = element(value, index);
                out.maximum = row.width_mask;
                break;
            case Kind::pulse:
                break;
            case Kind::terminal:
                if (value) out.text = value->text;
                break;
        }
        outputs.push_back(std::move(out));
    }
    return outputs;
}

std::vector<TerminalPiece> terminal_pieces(const std::string& bytes) {
    std::vector<TerminalPiece> pieces;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            // A printable byte joins the run before it unless a control piece ended that run: the
            // bytes A, B, CR, C give AB, CR, C.
            if (pieces.empty() || pieces.back().control) pieces.push_back({wxString(), false});
            pieces.back().text += static_cast<char>(c);
        } else if (c == '\r') {
            pieces.push_back({"CR", true});
        } else if (c == '\n') {
            pieces.push_back({"LF", true});
        } else {
            pieces.push_back({wxString::Format("%02X", c), true});
        }
    }
    return pieces;
}
