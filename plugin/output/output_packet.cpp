#include "plugin/output/output_packet.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <wx/string.h>

#include <vaxo/qelt.h>
#include <vaxo/qeltwx.h>
#include "plugin/record/big_endian.h"

namespace {

// The locale's multibyte conversion rejects some texts (bytes of 0x80 and above
// in a UTF-8 or C locale). Such a text would go out empty and be lost, so it
// widens one character per byte instead, as the panel stores it.
std::wstring widen(const char* text, size_t n) {
    const std::string narrow(text, n);
    std::mbstate_t state{};
    const char* src = narrow.c_str();
    const size_t needed = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (needed != static_cast<size_t>(-1)) {
        std::wstring wide(needed, L'\0');
        src = narrow.c_str();
        state = std::mbstate_t{};
        std::mbsrtowcs(wide.data(), &src, needed, &state);
        return wide;
    }
    std::wstring wide;
    for (unsigned char c : narrow) wide += static_cast<wchar_t>(c);
    return wide;
}

void replace_all(std::wstring& text, const std::wstring& marker, wchar_t with) {
    for (size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at + 1))
        text.replace(at, marker.size(), 1, with);
}

// Whether the current locale's multibyte conversion maps every byte below 0x80
// to the character of the same code, as ASCII-based encodings do (and, say,
// Shift_JIS, which maps 0x5C to the yen sign, does not).
bool locale_keeps_ascii() {
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
           std::strncmp(codeset, "ISO-8859-", 9) == 0;
}

bool all_below_0x80(const char* text, size_t n) {
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        seen |= word;
    }
    for (; i < n; ++i) seen |= static_cast<unsigned char>(text[i]);
    return !(seen & 0x8080808080808080ull);
}

// Whether one of the eight bytes of `word` is '['.
bool has_bracket(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t x = word ^ (kOnes * '[');
    return (x - kOnes) & ~x & kHighs;
}

uint32_t four_bytes(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The packet's text for a stored text of `n` bytes below 0x80: the markers
// expanded in one pass, straight into the field, zero-terminated. It equals the
// wide path below for such a text: widening changes no character, the two
// markers cannot overlap, and the expanded text, never longer than the stored
// one, fits the 200 characters the wide path writes.
// Runs without a bracket go eight bytes at a time (the output never gets ahead
// of the input, so a whole word stored at the output stays inside the field);
// a run of markers goes marker by marker.
void put_ascii_text(uint8_t* field, const char* text, size_t n) {
    static const uint32_t kCr = four_bytes("[CR]"), kLf = four_bytes("[LF]");
    auto* to = reinterpret_cast<char*>(field);
    const char* const end = text + n;
    while (end - text >= 8) {
        uint64_t word;
        std::memcpy(&word, text, 8);
        if (!has_bracket(word)) {
            std::memcpy(to, &word, 8);
            to += 8;
            text += 8;
            continue;
        }
        const char* const before = text;
        while (end - text >= 4) {
            const uint32_t marker = four_bytes(text);
            if (marker == kCr) *to++ = '\r';
            else if (marker == kLf) *to++ = '\n';
            else break;
            text += 4;
        }
        if (text == before) *to++ = *text++;
    }
    while (text < end) {
        if (end - text >= 4 && four_bytes(text) == kCr) *to++ = '\r', text += 4;
        else if (end - text >= 4 && four_bytes(text) == kLf) *to++ = '\n', text += 4;
        else *to++ = *text++;
    }
    *to = '\0';
}

// A stored serial text as it goes out: widened, then every "[CR]" replaced by
// character 13 and every "[LF]" by character 10 (exact, upper case only).
std::wstring expand_serial_text(const char* text);

void put_text(uint8_t* field, const char* stored) {
    const size_t n = strnlen(stored, kSerialTextMax);
    if (all_below_0x80(stored, n) && locale_keeps_ascii()) {
        put_ascii_text(field, stored, n);
        return;
    }
    qelt_unicode_stringToCharASCII(wxString(expand_serial_text(stored)), reinterpret_cast<char*>(field),
                                   kSerialTextMax);
}

std::wstring expand_serial_text(const char* text) {
    std::wstring wide = widen(text, strnlen(text, kSerialTextMax));
    replace_all(wide, L"[CR]", L'\r');
    replace_all(wide, L"[LF]", L'\n');
    return wide;
}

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
