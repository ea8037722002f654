#include "plugin/output/output_packet.h"

#include <cstring>

#include <vaxo/qelt.h>
#include "plugin/record/big_endian.h"

namespace {

uint32_t four_bytes(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Sixteen bytes at a time, in the vector registers every target of the
// compiler's vector extensions has (SSE2 on x86-64).
using Block = unsigned char __attribute__((vector_size(16)));
constexpr size_t kBlock = sizeof(Block);

Block block_at(const char* p) {
    Block b;
    std::memcpy(&b, p, kBlock);
    return b;
}

// A marker is a '[' with a ']' three bytes on. The offset of the first byte of
// the block at `p` that may start one, or kBlock for none.
size_t first_candidate(const char* p) {
    const auto pairs = (block_at(p) == '[') & (block_at(p + 3) == ']');
    uint64_t low, high;
    std::memcpy(&low, &pairs, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&pairs) + 8, 8);
    if (low) return static_cast<size_t>(__builtin_ctzll(low)) / 8;
    if (high) return 8 + static_cast<size_t>(__builtin_ctzll(high)) / 8;
    return kBlock;
}

// Writes a stored text of `n` bytes into its packet field with every "[CR]"
// made 13 and every "[LF]" made 10, zero-terminated; every other byte goes out
// as stored, in every locale. The two markers cannot overlap and neither can
// arise from replacing the other, so one pass gives what replacing all "[CR]"
// and then all "[LF]" would. The output never gets ahead of the input, so it
// fits the field, and nothing is written behind its terminator: the field's
// bytes there keep what the allocation left, as they always did.
// Blocks without a '[' ... ']' pair are copied whole, so texts of many
// brackets but few markers stay fast.
void put_marked_text(uint8_t* field, const char* text, size_t n) {
    static const uint32_t kCr = four_bytes("[CR]"), kLf = four_bytes("[LF]");
    auto* to = reinterpret_cast<char*>(field);
    const char* const end = text + n;
    while (static_cast<size_t>(end - text) >= kBlock + 3) {  // the second block reads 3 bytes further
        const size_t plain = first_candidate(text);
        if (plain == kBlock) {
            std::memcpy(to, text, kBlock);
            to += kBlock;
            text += kBlock;
            continue;
        }
        for (size_t i = 0; i < plain; ++i) *to++ = *text++;
        const char* const before = text;
        while (end - text >= 4) {  // a run of markers, marker by marker
            const uint32_t marker = four_bytes(text);
            if (marker == kCr) *to++ = '\r';
            else if (marker == kLf) *to++ = '\n';
            else break;
            text += 4;
        }
        if (text == before) *to++ = *text++;  // a bracket of no marker
    }
    while (text < end) {
        if (end - text >= 4 && four_bytes(text) == kCr) *to++ = '\r', text += 4;
        else if (end - text >= 4 && four_bytes(text) == kLf) *to++ = '\n', text += 4;
        else *to++ = *text++;
    }
    *to = '\0';
}

void put_text(uint8_t* field, const char* stored) { put_marked_text(field, stored, strnlen(stored, kSerialTextMax)); }

// Fills the data area from the record, the serial texts included.
void fill_packet_data(const InstanceData& r, uint8_t* data) {
    namespace at = packet_offset;
    write_be32(data + at::output_flags, r.output_flags);
    for (int i = 0; i < 2; ++i) {
        data[at::laser_value + i] = r.laser_value[i];
        data[at::digital8_value + i] = r.digital8_value[i] & r.digital8_mask[i];
        data[at::digital8_mask + i] = r.digital8_mask[i];
        write_be16(data + at::digital16_value + 2 * i, r.digital16_value[i] & r.digital16_mask[i]);
        write_be16(data + at::digital16_mask + 2 * i, r.digital16_mask[i]);
        data[at::analog8_value + i] = r.analog8_value[i];
        data[at::laser_bits_mask + i] = r.laser_bits_mask[i];
    }
    write_be16(data + at::analog16_value1, r.analog16_value[0]);
    for (int i = 0; i < 6; ++i) write_be16(data + at::analog10_value + 2 * i, r.analog10_value[i]);
    for (int i = 0; i < 3; ++i) write_be16(data + at::analog12_value + 2 * i, r.analog12_value[i]);
    write_be16(data + at::analog16_value2, r.analog16_value[1]);
    write_be16(data + at::analog16_value3, r.analog16_value[2]);
    write_be32(data + at::digital32_value, r.digital32_value);
    write_be32(data + at::digital32_mask, r.digital32_mask);
    put_text(data + at::serial_text1, r.serial_text1);
    put_text(data + at::serial_text2, r.serial_text2);
}

}  // namespace

PacketResult build_output_packet(InstanceData& record) {
    if (record.output_packet) return PacketResult::outstanding;
    record.output_packet = qelt_util_alloc_bin_data(VAXO_PACKET_CODE_A, VAXO_PACKET_CODE_B, 0, kPacketDataSize);
    if (!record.output_packet) return PacketResult::out_of_memory;
    uint8_t* block = qelt_bin_bytes(record.output_packet);
    if (record.pulse_flags & 1u) write_be32(block + QELT_BIN_OWNER_WORD_OFFSET, record.pulse_duration_us);
    fill_packet_data(record, block + QELT_BIN_HEADER_SIZE);
    return PacketResult::done;
}

void release_output_packet(InstanceData& record) {
    if (record.output_packet) qelt_util_release_bin_data(record.output_packet);
    record.output_packet = nullptr;
}
