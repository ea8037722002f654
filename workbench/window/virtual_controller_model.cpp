#include "workbench/window/virtual_controller_model.h"

#include <wx/intl.h>

#include <vaxo/host_records.h>
#include <vaxo/output_flags.h>

#include "hostside/formats/output_names.h"

namespace {

using Kind = VirtualOutput::Kind;

// One row per output, in the panel's order. `value` and `mask` name packet
// fields; `index` picks the element of a field with two.
struct OutputRow {
    Kind kind;
    const char* label_format;
    int number;
    uint32_t flag;
    const char* value;
    int index;
    const char* mask;   // lamps: the field saying which bits to change
};

const OutputRow kRows[] = {
    {Kind::bar, wxTRANSLATE("Laserport %d value (8 Bit)"), 1, OUT_LASER1_VALUE, "laser_value", 0, nullptr},
    {Kind::lamps, wxTRANSLATE("Laserport %d bits (8 Bit)"), 1, OUT_LASER1_BITS, "laser_value", 0, "laser_bits_mask"},
    {Kind::bar, wxTRANSLATE("Laserport %d value (8 Bit)"), 2, OUT_LASER2_VALUE, "laser_value", 1, nullptr},
    {Kind::lamps, wxTRANSLATE("Laserport %d bits (8 Bit)"), 2, OUT_LASER2_BITS, "laser_value", 1, "laser_bits_mask"},
    {Kind::lamps, wxTRANSLATE("Digital %d (8 Bit)"), 1, OUT_DIGITAL8_1, "digital8_value", 0, "digital8_mask"},
    {Kind::lamps, wxTRANSLATE("Digital %d (8 Bit)"), 2, OUT_DIGITAL8_2, "digital8_value", 1, "digital8_mask"},
    {Kind::lamps, wxTRANSLATE("Digital %d (16 Bit)"), 1, OUT_DIGITAL16_1, "digital16_value", 0, "digital16_mask"},
    {Kind::lamps, wxTRANSLATE("Digital %d (16 Bit)"), 2, OUT_DIGITAL16_2, "digital16_value", 1, "digital16_mask"},
    {Kind::lamps, wxTRANSLATE("Digital %d (32 Bit)"), 1, OUT_DIGITAL32, "digital32_value", 0, "digital32_mask"},
    {Kind::bar, wxTRANSLATE("Analogue %d (8 Bit)"), 1, OUT_ANALOG8_1, "analog8_value", 0, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (8 Bit)"), 2, OUT_ANALOG8_2, "analog8_value", 1, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (10 Bit)"), 1, OUT_ANALOG10_1, "analog10_value", 0, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (10 Bit)"), 2, OUT_ANALOG10_2, "analog10_value", 1, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (10 Bit)"), 3, OUT_ANALOG10_3, "analog10_value", 2, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (10 Bit)"), 4, OUT_ANALOG10_4, "analog10_value", 3, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (10 Bit)"), 5, OUT_ANALOG10_5, "analog10_value", 4, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (10 Bit)"), 6, OUT_ANALOG10_6, "analog10_value", 5, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (12 Bit)"), 1, OUT_ANALOG12_1, "analog12_value", 0, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (12 Bit)"), 2, OUT_ANALOG12_2, "analog12_value", 1, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (12 Bit)"), 3, OUT_ANALOG12_3, "analog12_value", 2, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (16 Bit)"), 1, OUT_ANALOG16_1, "analog16_value1", 0, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (16 Bit)"), 2, OUT_ANALOG16_2, "analog16_value2", 0, nullptr},
    {Kind::bar, wxTRANSLATE("Analogue %d (16 Bit)"), 3, OUT_ANALOG16_3, "analog16_value3", 0, nullptr},
    {Kind::pulse, wxTRANSLATE("Pulse Output"), 0, 0, "header.pulse_duration_us", 0, nullptr},
    {Kind::terminal, wxTRANSLATE("Serial Interface"), 1, OUT_SERIAL1, "serial_text1", 0, nullptr},
    {Kind::terminal, wxTRANSLATE("Serial Interface"), 2, OUT_SERIAL2, "serial_text2", 0, nullptr},
};

const PacketField* find(const std::vector<PacketField>& fields, const char* name) {
    if (!name) return nullptr;
    for (const PacketField& field : fields)
        if (std::string(field.layout->name) == name) return &field;
    return nullptr;
}

// Widths come from the host side's output catalogue.
uint32_t output_full_scale(uint32_t flag) {
    const OutputName* output = find_output(flag);
    return output ? output->width_mask : 0;
}

int output_bits(uint32_t flag) {
    int bits = 0;
    for (uint32_t mask = output_full_scale(flag); mask; mask >>= 1) ++bits;
    return bits;
}

uint32_t element(const PacketField* field, int index) {
    return field && index < static_cast<int>(field->values.size()) ? field->values[index] : 0;
}

// The translated label with its number put in by replacement, so a catalog
// never acts as a format.
wxString label_of(const OutputRow& row) {
    wxString label = wxGetTranslation(row.label_format);
    if (row.kind == Kind::terminal) return label + wxString::Format(" %d", row.number);
    if (row.number) label.Replace("%d", wxString::Format("%d", row.number), false);
    return label;
}

}  // namespace

std::vector<VirtualOutput> virtual_outputs(const std::vector<PacketField>& fields,
                                           const ControllerConfig* controller, bool pulse_on) {
    const uint32_t offers = controller ? controller->capability_flags : 0;
    const uint32_t flags = element(find(fields, "output_flags"), 0);
    std::vector<VirtualOutput> outputs;
    for (const OutputRow& row : kRows) {
        VirtualOutput out;
        out.kind = row.kind;
        out.label = label_of(row);
        out.flag = row.flag;
        out.offered = controller && (row.flag == 0 || (offers & row.flag));
        out.active = row.flag ? (flags & row.flag) != 0 : pulse_on;
        const PacketField* value = find(fields, row.value);
        switch (row.kind) {
            case Kind::lamps: {
                const uint32_t level = element(value, row.index);
                const uint32_t mask = out.active ? element(find(fields, row.mask), row.index) : 0;
                for (int bit = output_bits(row.flag) - 1; bit >= 0; --bit) {
                    const uint32_t b = 1u << bit;
                    out.lamps.push_back(!(mask & b) ? LampState::unchanged
                                                    : (level & b) ? LampState::set : LampState::cleared);
                }
                break;
            }
            case Kind::bar:
                out.value = element(value, row.index);
                out.maximum = output_full_scale(row.flag);
                break;
            case Kind::pulse:
                out.duration_us = pulse_on ? element(value, 0) : 0;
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
