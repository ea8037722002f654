/*
 * Builds the packet block for an element's record and releases it again. build_output_packet
 * allocates the block, writes the pulse word into its header when enabled, and has
 * fill_packet_data lay out the rest in big-endian order. The record holds the block until
 * release_output_packet, and no second one can be built before that. Serial texts are widened,
 * have their [CR] and [LF] markers replaced and are narrowed again into the packet.
 */
#include "output_packet.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <wx/string.h>

#include "../hostlib/qelt/qelt.h"
#include "../hostlib/qeltwx/qeltwx.h"
#include "../plugin/big_endian.h"

namespace {

// The locale's multibyte conversion rejects some texts (bytes of 0x80 and above
// in a UTF-8 or C locale). Such a text would go out empty and be lost, so it
// widens one character per byte instead, as the panel stores it.
std::wstring widen(const char* text, size_t n) {
    // The copy adds the terminator mbsrtowcs relies on, which `text` need not have within its n
    // bytes.
    const std::string narrow(text, n);
    std::mbstate_t state{};
    const char* src = narrow.c_str();
    // With no destination this only counts the characters, or returns -1 for a sequence the locale
    // rejects.
    const size_t needed = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (needed != static_cast<size_t>(-1)) {
        std::wstring wide(needed, L'\0');
        // The second pass starts from a fresh source pointer and state. Its limit of `needed`
        // characters leaves no room for the terminator, which the wstring supplies itself.
        src = narrow.c_str();
        state = std::mbstate_t{};
        std::mbsrtowcs(wide.data(), &src, needed, &state);
        return wide;
    }
    std::wstring wide;
    // The unsigned type matters: byte 0xE9 must become character 0xE9, not a sign-extended
    // negative value.
    for (unsigned char c : narrow) wide += static_cast<wchar_t>(c);
    return wide;
}

void replace_all(std::wstring& text, const std::wstring& marker, wchar_t with) {
    // The search resumes just after the single character put in, so a replacement is never scanned
    // again.
    for (size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at + 1))
        text.replace(at, marker.size(), 1, with);
}

void put_text(uint8_t* field, const char* stored) {
    qelt_unicode_stringToCharASCII(wxString(expand_serial_text(stored)), reinterpret_cast<char*>(field),
                                   kSerialTextMax);
}

}  // namespace

std::wstring expand_serial_text(const char* text) {
    // strnlen bounds the read, as a text that fills its whole field may have no terminator.
    std::wstring wide = widen(text, strnlen(text, kSerialTextMax));
    replace_all(wide, L"[CR]", L'\r');
    replace_all(wide, L"[LF]", L'\n');
    return wide;
}

void fill_packet_data(const InstanceData& r, uint8_t* data) {
    namespace at = packet_offset;
    // Every field is written whether its flag is set or not; the flags tell the reader which ones
    // count.
    write_be32(data + at::output_flags, r.output_flags);
    for (int i = 0; i < 2; ++i) {
        data[at::laser_value + i] = r.laser_value[i];
        // Digital levels outside the mask go out as 0: value 0xFF with mask 0x0F is sent as 0x0F.
        // The laser byte above stays unmasked because value mode and bit mode share it.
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

PacketResult build_output_packet(InstanceData& record) {
    // Refuses while a block is held, since overwriting the pointer would leak it. After a failed
    // allocation the pointer is null, so the caller can try again.
    if (record.output_packet) return PacketResult::outstanding;
    record.output_packet = qelt_util_alloc_bin_data(kPacketCodeA, kPacketCodeB, 0, kPacketDataSize);
    if (!record.output_packet) return PacketResult::out_of_memory;
    uint8_t* block = qelt_bin_bytes(record.output_packet);
    // Written only when the pulse is enabled; otherwise the word stays as the allocation left it.
    // That is why step_effect has to be told separately whether the pulse is on.
    if (record.pulse_flags & 1u) write_be32(block + QELT_BIN_OWNER_WORD_OFFSET, record.pulse_duration_us);
    fill_packet_data(record, block + QELT_BIN_HEADER_SIZE);
    return PacketResult::done;
}

void release_output_packet(InstanceData& record) {
    if (record.output_packet) qelt_util_release_bin_data(record.output_packet);
    // Clearing the pointer lets the next build proceed and makes a repeated release do nothing.
    record.output_packet = nullptr;
}
