/*
 * Holds the constant table that ties each output's flag to its width, label and image and packet
 * fields, and answers lookups in it. Three constexpr helpers build the rows, one for each way an
 * output is carried: a whole value, a value under a mask, or a text. The lookups scan the table
 * and hand out pointers into it, which stay valid for the whole run and are not to be freed.
 * Functions that take a set of flags walk its 32 bits and look up the set ones; the last two work
 * from a given row alone.
 */
#include "hostside/formats/output_names.h"

#include <vaxo/output_flags.h>

#include <wx/translation.h>  // wxTRANSLATE: marks the labels for the catalog

namespace {

// Laser ports and digital outputs are set bit by bit under a mask; the others
// take a whole value.
constexpr OutputName level(const char* name, uint32_t flag, uint32_t width, const char* label, int number,
                 OutputField image, OutputField packet) {
    // The null mask_field is what is_bit_output tests. Image and packet fields are passed
    // separately because they can differ, as they do for the 16-bit analogue rows.
    return {name, flag, width, label, number, image, packet, nullptr};
}
constexpr OutputName bits(const char* name, uint32_t flag, uint32_t width, const char* label, int number,
                OutputField value, const char* mask) {
    // One field serves image and packet alike, so value goes in twice. The mask uses the same
    // index: OUT_DIGITAL8_2 has its value in digital8_value[1] and its mask in digital8_mask[1].
    return {name, flag, width, label, number, value, value, mask};
}
constexpr OutputName text(const char* name, uint32_t flag, int number, const char* field) {
    // The width of 0 is what makes is_text_output true, so a numeric row must not have it.
    return {name, flag, 0, wxTRANSLATE("Serial Interface"), number, {field, 0}, {field, 0}, nullptr};
}

}  // namespace

// Constant data, ready before any other file's static tables read it.
constexpr OutputName kOutputNames[kOutputNameCount] = {
    level("OUT_LASER1_VALUE", OUT_LASER1_VALUE, 0xFF, wxTRANSLATE("Laserport %d value (8 Bit)"), 1,
          {"laser_value", 0}, {"laser_value", 0}),
    bits("OUT_LASER1_BITS", OUT_LASER1_BITS, 0xFF, wxTRANSLATE("Laserport %d bits (8 Bit)"), 1,
         {"laser_value", 0}, "laser_bits_mask"),
    level("OUT_LASER2_VALUE", OUT_LASER2_VALUE, 0xFF, wxTRANSLATE("Laserport %d value (8 Bit)"), 2,
          {"laser_value", 1}, {"laser_value", 1}),
    bits("OUT_LASER2_BITS", OUT_LASER2_BITS, 0xFF, wxTRANSLATE("Laserport %d bits (8 Bit)"), 2,
         {"laser_value", 1}, "laser_bits_mask"),
    bits("OUT_DIGITAL8_1", OUT_DIGITAL8_1, 0xFF, wxTRANSLATE("Digital %d (8 Bit)"), 1,
         {"digital8_value", 0}, "digital8_mask"),
    bits("OUT_DIGITAL8_2", OUT_DIGITAL8_2, 0xFF, wxTRANSLATE("Digital %d (8 Bit)"), 2,
         {"digital8_value", 1}, "digital8_mask"),
    bits("OUT_DIGITAL16_1", OUT_DIGITAL16_1, 0xFFFF, wxTRANSLATE("Digital %d (16 Bit)"), 1,
         {"digital16_value", 0}, "digital16_mask"),
    bits("OUT_DIGITAL16_2", OUT_DIGITAL16_2, 0xFFFF, wxTRANSLATE("Digital %d (16 Bit)"), 2,
         {"digital16_value", 1}, "digital16_mask"),
    bits("OUT_DIGITAL32", OUT_DIGITAL32, 0xFFFFFFFF, wxTRANSLATE("Digital %d (32 Bit)"), 1,
         {"digital32_value", 0}, "digital32_mask"),
    level("OUT_ANALOG8_1", OUT_ANALOG8_1, 0xFF, wxTRANSLATE("Analogue %d (8 Bit)"), 1,
          {"analog8_value", 0}, {"analog8_value", 0}),
    level("OUT_ANALOG8_2", OUT_ANALOG8_2, 0xFF, wxTRANSLATE("Analogue %d (8 Bit)"), 2,
          {"analog8_value", 1}, {"analog8_value", 1}),
    level("OUT_ANALOG10_1", OUT_ANALOG10_1, 0x3FF, wxTRANSLATE("Analogue %d (10 Bit)"), 1,
          {"analog10_value", 0}, {"analog10_value", 0}),
    level("OUT_ANALOG10_2", OUT_ANALOG10_2, 0x3FF, wxTRANSLATE("Analogue %d (10 Bit)"), 2,
          {"analog10_value", 1}, {"analog10_value", 1}),
    level("OUT_ANALOG10_3", OUT_ANALOG10_3, 0x3FF, wxTRANSLATE("Analogue %d (10 Bit)"), 3,
          {"analog10_value", 2}, {"analog10_value", 2}),
    level("OUT_ANALOG10_4", OUT_ANALOG10_4, 0x3FF, wxTRANSLATE("Analogue %d (10 Bit)"), 4,
          {"analog10_value", 3}, {"analog10_value", 3}),
    level("OUT_ANALOG10_5", OUT_ANALOG10_5, 0x3FF, wxTRANSLATE("Analogue %d (10 Bit)"), 5,
          {"analog10_value", 4}, {"analog10_value", 4}),
    level("OUT_ANALOG10_6", OUT_ANALOG10_6, 0x3FF, wxTRANSLATE("Analogue %d (10 Bit)"), 6,
          {"analog10_value", 5}, {"analog10_value", 5}),
    level("OUT_ANALOG12_1", OUT_ANALOG12_1, 0xFFF, wxTRANSLATE("Analogue %d (12 Bit)"), 1,
          {"analog12_value", 0}, {"analog12_value", 0}),
    level("OUT_ANALOG12_2", OUT_ANALOG12_2, 0xFFF, wxTRANSLATE("Analogue %d (12 Bit)"), 2,
          {"analog12_value", 1}, {"analog12_value", 1}),
    level("OUT_ANALOG12_3", OUT_ANALOG12_3, 0xFFF, wxTRANSLATE("Analogue %d (12 Bit)"), 3,
          {"analog12_value", 2}, {"analog12_value", 2}),
    // The image keeps the three 16-bit values side by side; the packet sends
    // each in a field of its own.
    level("OUT_ANALOG16_1", OUT_ANALOG16_1, 0xFFFF, wxTRANSLATE("Analogue %d (16 Bit)"), 1,
          {"analog16_value", 0}, {"analog16_value1", 0}),
    level("OUT_ANALOG16_2", OUT_ANALOG16_2, 0xFFFF, wxTRANSLATE("Analogue %d (16 Bit)"), 2,
          {"analog16_value", 1}, {"analog16_value2", 0}),
    level("OUT_ANALOG16_3", OUT_ANALOG16_3, 0xFFFF, wxTRANSLATE("Analogue %d (16 Bit)"), 3,
          {"analog16_value", 2}, {"analog16_value3", 0}),
    text("OUT_SERIAL1", OUT_SERIAL1, 1, "serial_text1"),
    text("OUT_SERIAL2", OUT_SERIAL2, 2, "serial_text2"),
};

// The comparison is exact, case included.
const OutputName* find_output(const std::string& name) {
    for (const OutputName& row : kOutputNames)
        if (name == row.name) return &row;
    return nullptr;
}

// Compares the whole word rather than testing a bit, so 0 or several flags joined match no row.
// Split a combined value with outputs_in first.
const OutputName* find_output(uint32_t flag) {
    for (const OutputName& row : kOutputNames)
        if (flag == row.flag) return &row;
    return nullptr;
}

std::vector<const OutputName*> outputs_in(uint32_t flags) {
    std::vector<const OutputName*> rows;
    // For flags 0x5 only bits 0 and 2 are looked up, as 1 and 4. The unsigned 1u keeps the shift
    // defined for bit 31, and one null test drops both unset bits and bits without a row.
    for (int bit = 0; bit < 32; ++bit)
        if (const OutputName* row = (flags >> bit & 1) ? find_output(1u << bit) : nullptr) rows.push_back(row);
    return rows;
}

std::string flag_names(uint32_t flags) {
    // The loop would add nothing for 0 and leave an empty string.
    if (flags == 0) return "none";
    std::string out;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t flag = 1u << bit;
        if (!(flags & flag)) continue;
        if (!out.empty()) out += '|';
        const OutputName* row = find_output(flag);
        // A bit that outputs_in would leave out is kept here by its position, so the text accounts
        // for every set bit.
        out += row ? row->name : "bit" + std::to_string(bit);
    }
    return out;
}

int output_bits(const OutputName& output) {
    int bits = 0;
    // Adds the lowest bit and shifts until nothing is left: 0x3FF takes ten rounds and gives 10.
    // The mask is unsigned, so zeros move in from the top and 0xFFFFFFFF ends after 32 rounds.
    for (uint32_t mask = output.width_mask; mask; mask >>= 1) bits += mask & 1;
    return bits;
}

std::string output_label(const OutputName& output, const std::string& format) {
    const std::string number = std::to_string(output.number);
    if (is_text_output(output)) return format + " " + number;
    std::string label = format;
    const size_t at = label.find("%d");
    // Replaces the two placeholder characters as plain text: "Digital %d (8 Bit)" with number 2
    // becomes "Digital 2 (8 Bit)". A translation without the placeholder comes back unchanged,
    // with no number.
    if (at != std::string::npos) label.replace(at, 2, number);
    return label;
}
