// Any record, texts without terminator included, as an output packet: the
// block's unwritten bytes keep what the allocation left, masked values carry no
// bit outside their mask, both texts end inside their field plus its spare
// byte and hold no marker any more, and the release frees the block.
//
// Input: one byte choosing the locale (even "C", odd "C.UTF-8"), then up to 472
// bytes laid over the record's persisted part as they stand in memory.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <vaxo/qelt.h>
#include "plugin/output/output_packet.h"
#include "plugin/record/big_endian.h"

namespace {

constexpr uint8_t kFill = 0xAA;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The text in its field: up to the terminator, which lies within 201 bytes.
std::string_view sent_text(const uint8_t* field) {
    const void* end = std::memchr(field, 0, kSerialTextMax + 1);
    check(end != nullptr);
    return {reinterpret_cast<const char*>(field), static_cast<size_t>(static_cast<const uint8_t*>(end) - field)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::setlocale(LC_ALL, (data[0] & 1) ? "C.UTF-8" : "C");
    InstanceData record;
    set_builtin_defaults(record);
    std::memcpy(&record, data + 1, std::min(size - 1, kPersistedSize));
    record.refresh_callback = nullptr;
    record.output_packet = nullptr;

    qelt_test_set_alloc_fill(kFill);
    check(build_output_packet(record) == PacketResult::done);
    check(build_output_packet(record) == PacketResult::outstanding);
    const uint8_t* block = qelt_bin_bytes(record.output_packet);
    const uint8_t* d = block + QELT_BIN_HEADER_SIZE;

    const uint32_t pulse_word = read_be32(block + QELT_BIN_OWNER_WORD_OFFSET);
    check((record.pulse_flags & 1u) ? pulse_word == record.pulse_duration_us : pulse_word == 0xAAAAAAAAu);
    for (size_t unwritten : {40, 41, 46, 47, 257, 260, 462, 463}) check(d[unwritten] == kFill);
    // The spare byte behind a text field takes the terminator of a 200-character text.
    check(d[256] == kFill || d[256] == 0);
    check(d[461] == kFill || d[461] == 0);

    check(read_be32(d) == record.output_flags);
    for (int i = 0; i < 2; ++i) {
        check((d[6 + i] & ~d[8 + i]) == 0 && d[8 + i] == record.digital8_mask[i]);
        check((read_be16(d + 10 + 2 * i) & ~read_be16(d + 14 + 2 * i)) == 0);
    }
    check(read_be32(d + 48) == record.digital32_value);

    for (size_t offset : {56u, 261u}) {
        const std::string_view text = sent_text(d + offset);
        check(text.size() <= kSerialTextMax);
        check(text.find("[CR]") == std::string_view::npos && text.find("[LF]") == std::string_view::npos);
    }

    release_output_packet(record);
    check(record.output_packet == nullptr && qelt_test_live_blocks() == 0);
    return 0;
}
