// The block the host sends to an element's controller at run time: the data
// block library's 32-byte header and a 464-byte big-endian data area.
#pragma once

#include <cstdint>
#include <vaxo/vaxo_exports.h>

#include "plugin/record/instance_data.h"

constexpr uint32_t kPacketDataSize = 464;

// Data-area offsets. Bytes 40-41, 46-47, 256-257, 260 and 461-463 are never written.
namespace packet_offset {
constexpr uint32_t output_flags = 0;
constexpr uint32_t laser_value = 4;        // 2 x 8 bits, as stored
constexpr uint32_t digital8_value = 6;     // 2 x 8 bits, value AND mask
constexpr uint32_t digital8_mask = 8;
constexpr uint32_t digital16_value = 10;   // 2 x 16 bits, value AND mask
constexpr uint32_t digital16_mask = 14;
constexpr uint32_t analog8_value = 18;
constexpr uint32_t analog16_value1 = 20;   // analogue 16 output 1 stands apart ...
constexpr uint32_t analog10_value = 22;    // 6 x 16 bits
constexpr uint32_t analog12_value = 34;    // 3 x 16 bits
constexpr uint32_t analog16_value2 = 42;   // ... from outputs 2 and 3
constexpr uint32_t analog16_value3 = 44;
constexpr uint32_t digital32_value = 48;   // as stored, not ANDed with the mask
constexpr uint32_t digital32_mask = 52;
constexpr uint32_t serial_text1 = 56;      // 200 bytes, zero-terminated
constexpr uint32_t laser_bits_mask = 258;
constexpr uint32_t serial_text2 = 261;     // 200 bytes, zero-terminated
}  // namespace packet_offset

enum class PacketResult : int32_t {
    done = VAXO_OK,
    outstanding = VAXO_PACKET_OUTSTANDING,
    out_of_memory = VAXO_OUT_OF_MEMORY
};

// Builds the element's packet into record.output_packet. Refused while one is
// outstanding; on allocation failure output_packet stays null.
PacketResult build_output_packet(InstanceData& record);

// Frees the outstanding packet, if any, and clears output_packet.
void release_output_packet(InstanceData& record);
