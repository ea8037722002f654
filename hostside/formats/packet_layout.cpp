/*
 * Reads numbers and texts out of a raw packet block by a constant table of offsets, widths and
 * counts. decode_packet walks the table and collects the fields that fit; a caller after one field
 * finds its row once and passes it to packet_value or packet_text. Both ways share the same bounds
 * check and byte-order handling, so they agree on what a block holds. The escaping functions then
 * turn a text into printable ASCII.
 */
#include "hostside/formats/packet_layout.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <iterator>

#include <wx/translation.h>

namespace {

// The table can thus give data-area positions while its offsets count from the block's start: D +
// 48 is byte 80.
constexpr uint16_t D = kPacketHeaderSize;  // data-area offsets below are written D + n

// The caller must have checked the bounds, and width must not exceed the 4 bytes of the result.
// Big-endian bytes 01 02 give 0x0102, which is 258.
uint32_t read_word(const uint8_t* at, int width, bool big_endian) {
    uint32_t value = 0;
    if (big_endian) {
        for (int i = 0; i < width; ++i) value = value << 8 | at[i];
    } else {
        std::memcpy(&value, at, width);  // the host library's header is in host order
    }
    return value;
}

// The field must fit with all its elements, else none of it is read. serial_text2 ends at 32 + 261
// + 200 = 493, so a 496-byte block holds it and a 492-byte one does not.
bool fits(const PacketFieldLayout& layout, size_t size) {
    return layout.offset + uint32_t{layout.width} * layout.count <= size;
}

}  // namespace

// The names are marked for the catalog: the window shows them translated.
const PacketFieldLayout kPacketLayout[] = {
    {wxTRANSLATE("header.magic"), 0, 4, 1, false, false},
    {wxTRANSLATE("header.code_a"), 4, 1, 1, false, false},
    {wxTRANSLATE("header.code_b"), 5, 1, 1, false, false},
    {wxTRANSLATE("header.zero"), 8, 4, 1, false, false},
    {wxTRANSLATE("header.data_size"), 12, 4, 1, false, false},
    {wxTRANSLATE("header.pulse_duration_us"), 16, 4, 1, false, true},
    {wxTRANSLATE("output_flags"), D + 0, 4, 1, false, true},
    {wxTRANSLATE("laser_value"), D + 4, 1, 2, false, true},
    {wxTRANSLATE("digital8_value"), D + 6, 1, 2, false, true},
    {wxTRANSLATE("digital8_mask"), D + 8, 1, 2, false, true},
    {wxTRANSLATE("digital16_value"), D + 10, 2, 2, false, true},
    {wxTRANSLATE("digital16_mask"), D + 14, 2, 2, false, true},
    {wxTRANSLATE("analog8_value"), D + 18, 1, 2, false, true},
    {wxTRANSLATE("analog16_value1"), D + 20, 2, 1, false, true},
    {wxTRANSLATE("analog10_value"), D + 22, 2, 6, false, true},
    {wxTRANSLATE("analog12_value"), D + 34, 2, 3, false, true},
    {wxTRANSLATE("analog16_value2"), D + 42, 2, 1, false, true},
    {wxTRANSLATE("analog16_value3"), D + 44, 2, 1, false, true},
    {wxTRANSLATE("digital32_value"), D + 48, 4, 1, false, true},
    {wxTRANSLATE("digital32_mask"), D + 52, 4, 1, false, true},
    {wxTRANSLATE("serial_text1"), D + 56, 1, 200, true, true},
    {wxTRANSLATE("laser_bits_mask"), D + 258, 1, 2, false, true},
    {wxTRANSLATE("serial_text2"), D + 261, 1, 200, true, true},
};
const int kPacketLayoutCount = sizeof kPacketLayout / sizeof kPacketLayout[0];

std::vector<PacketField> decode_packet(const std::vector<uint8_t>& block) {
    std::vector<PacketField> fields;
    for (const PacketFieldLayout& layout : kPacketLayout) {
        PacketField field{&layout, {}, {}};
        // A field beyond the end of a short block is left out, not reported as zero, so callers
        // cannot count on a fixed position in the result.
        if (!fits(layout, block.size())) continue;
        if (layout.is_text)
            field.text = packet_text(block.data(), block.size(), &layout);
        else
            for (int i = 0; i < layout.count; ++i) field.values.push_back(packet_value(block.data(), block.size(), &layout, i));
        fields.push_back(field);
    }
    return fields;
}

const PacketFieldLayout* find_packet_field(const char* name) {
    for (const PacketFieldLayout& layout : kPacketLayout)
        if (std::strcmp(layout.name, name) == 0) return &layout;
    return nullptr;
}

uint32_t packet_value(const uint8_t* block, size_t size, const PacketFieldLayout* field, int index) {
    if (!field || field->is_text || index < 0 || index >= field->count || !fits(*field, size)) return 0;
    // Element 2 of analog10_value starts at 32 + 22 + 2 * 2 = 58 and takes bytes 58 and 59.
    return read_word(block + field->offset + index * field->width, field->width, field->big_endian);
}

// The view points into the block itself, so it must not outlive it.
std::string_view packet_text(const uint8_t* block, size_t size, const PacketFieldLayout* field) {
    if (!field || !field->is_text || !fits(*field, size)) return {};
    const auto* at = reinterpret_cast<const char*>(block + field->offset);
    // A text that fills its field without a NUL ends at the field's last byte, since the search
    // stops there.
    return {at, static_cast<size_t>(std::find(at, at + field->count, '\0') - at)};
}

std::string escape_text(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

void append_escaped(std::string& out, std::string_view text) {
    // Printable ASCII passes, except the backslash, which is doubled below so that it cannot be
    // mistaken for an escape. Bytes from 0x80 up are not plain, so a UTF-8 letter appears as
    // several \xNN groups.
    auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != '\\'; };
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && plain(static_cast<unsigned char>(text[end]))) ++end;
        out.append(text, at, end - at);  // the plain run at once: most texts are nothing else
        if (end == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[end]);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else fmt::format_to(std::back_inserter(out), "\\x{:02X}", c);
        // Steps over the one escaped byte, so each round makes progress even when the plain run
        // was empty.
        at = end + 1;
    }
}
