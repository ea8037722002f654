// The output packet as the workbench reads it, from its own table: the data
// block library's 32-byte header and a 464-byte big-endian data area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kPacketHeaderSize = 32;
constexpr uint32_t kPacketAreaSize = 464;
constexpr uint32_t kPacketBlockSize = kPacketHeaderSize + kPacketAreaSize;
// The block the plug-in asks the data block library for, as its header shows it.
constexpr uint8_t kPacketBlockCodeA = 7;
constexpr uint8_t kPacketBlockCodeB = 6;
constexpr size_t kPacketDataSizeOffset = 12;

struct PacketFieldLayout {
    const char* name;
    uint16_t offset;  // from the start of the block (header included)
    uint8_t width;    // bytes of one element; a text: 1
    uint16_t count;   // elements; a text's bytes
    bool is_text;
    bool big_endian;  // the data area is; the library's own header words are native
};

extern const PacketFieldLayout kPacketLayout[];
extern const int kPacketLayoutCount;

struct PacketField {
    const PacketFieldLayout* layout;
    std::vector<uint32_t> values;
    std::string text;  // up to the first NUL
};

// What vaxo_get_bin_value reported beside the block.
struct PacketResultInfo {
    int32_t status = 0;
    uint32_t flags = 0;
    uint32_t controller = 0;
    int32_t code = 0;
};

// One request for the packet: the results, and a copy of header and data
// area taken before the packet went back to the plug-in.
struct PacketRun {
    PacketResultInfo info;
    std::vector<uint8_t> block;
};

// Decodes a copy of a whole block (header and data area).
std::vector<PacketField> decode_packet(const std::vector<uint8_t>& block);

// The row of the table with that name, or null: looked up once by whoever
// reads the same field of many packets.
const PacketFieldLayout* find_packet_field(const char* name);

// One field read straight from a block of `size` bytes, as decode_packet
// reads it: element `index` of a number (0 for a field the block is too
// short for, an index past its count, or no field), a text up to its first
// NUL (empty likewise).
uint32_t packet_value(const uint8_t* block, size_t size, const PacketFieldLayout* field, int index);
std::string_view packet_text(const uint8_t* block, size_t size, const PacketFieldLayout* field);

// A text with control characters written as \r, \n, \xNN, for display.
std::string escape_text(std::string_view text);
// The same added to the end of `out`.
void append_escaped(std::string& out, std::string_view text);
