/*
 * Works out expected images, records and packet blocks for comparison. Save and load both walk
 * kImageLayout; a field has the same offset in record and image, so what changes is the byte
 * order: memcpy on the record side, shifts on the image side. Their results start zeroed, which
 * terminates short texts and fills skipped fields. The packet uses no table: fixed record offsets
 * go to fixed offsets behind a 32-byte header, written over a copy of the given block, so
 * untouched bytes keep that block's content.
 */
#include "tests/core/image_reference.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "hostside/formats/image_layout.h"

namespace {

// Reads in host order. The memcpy keeps this valid at offsets not aligned for the type; a width
// other than 1 or 2 is read as 4.
uint32_t native(const uint8_t* p, size_t width) {
    if (width == 1) return *p;
    if (width == 2) { uint16_t v; std::memcpy(&v, p, 2); return v; }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void set_native(uint8_t* p, size_t width, uint32_t v) {
    if (width == 1) *p = static_cast<uint8_t>(v);
    else if (width == 2) { const auto w = static_cast<uint16_t>(v); std::memcpy(p, &w, 2); }
    else std::memcpy(p, &v, 4);
}
// Gives the same value on hosts of either byte order: 00 07 A1 20 becomes 0x0007A120, which is
// 500000.
uint32_t big_endian(const uint8_t* p, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}
void set_big_endian(uint8_t* p, size_t width, uint32_t v) {
    // For 472 (0x01D8) in width 2 the shifts are 8 and 0, giving 01, then D8.
    for (size_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

bool is_text(const ImageFieldLayout& f) { return f.kind == FieldKind::text; }

// A text's characters up to its terminator or the end of its field.
void copy_text(uint8_t* to, const uint8_t* from, size_t count) {
    // Writes no terminator, so the destination has to be zeroed beforehand.
    for (size_t i = 0; i < count && from[i]; ++i) to[i] = from[i];
}

}  // namespace

// The signed cast comes first: 0xFFFF is -1 and clamps to 1, where unsigned it would clamp to 7.
int reference_version(uint16_t raw) { return std::clamp<int>(static_cast<int16_t>(raw), 1, 7); }

Bytes reference_save(const uint8_t* record) {
    Bytes image(472, 0);
    for (int n = 0; n < kImageLayoutCount; ++n) {
        const ImageFieldLayout& f = kImageLayout[n];
        if (is_text(f)) {
            copy_text(&image[f.offset], record + f.offset, f.count);
            continue;
        }
        for (size_t i = 0; i < f.count; ++i)
            set_big_endian(&image[f.offset + i * f.width], f.width, native(record + f.offset + i * f.width, f.width));
    }
    // Has to follow the loop: a record holding version 5 and length 300 still saves as 7 and 472.
    set_big_endian(&image[0], 2, 7);
    set_big_endian(&image[2], 2, 472);
    return image;
}

Bytes reference_load(const Bytes& input) {
    Bytes image(472, 0);
    std::copy(input.begin(), input.begin() + std::min<size_t>(input.size(), 472), image.begin());
    // Kept because padding zeros look like input. With 69 bytes a text at offset 68 keeps its one
    // character; with 68 it gets the default.
    const size_t present = std::min<size_t>(input.size(), 472);
    const int version = reference_version(static_cast<uint16_t>(big_endian(&image[0], 2)));
    Bytes record(472, 0);
    for (int n = 0; n < kImageLayoutCount; ++n) {
        const ImageFieldLayout& f = kImageLayout[n];
        if (is_text(f)) {
            if (version >= f.since && f.offset < present)
                copy_text(&record[f.offset], &image[f.offset], f.count);
            else
                std::memcpy(&record[f.offset], kDefaultText, std::strlen(kDefaultText));
            continue;
        }
        if (version < f.since) continue;
        for (size_t i = 0; i < f.count; ++i)
            set_native(&record[f.offset + i * f.width], f.width, big_endian(&image[f.offset + i * f.width], f.width));
    }
    return record;
}

Bytes reference_save_after_load(const Bytes& input) { return reference_save(reference_load(input).data()); }

namespace {

// The stored bytes as they stand, whatever the locale, with the markers
// replaced one by one: every "[CR]", then every "[LF]".
void reference_packet_text(uint8_t* field, const uint8_t* stored) {
    std::string text;
    for (size_t i = 0; i < 200 && stored[i]; ++i) text += static_cast<char>(stored[i]);
    // Both markers are four characters long, hence the fixed 4. The search resumes behind the
    // inserted character.
    for (const auto& [marker, with] : {std::pair{std::string("[CR]"), '\r'}, {std::string("[LF]"), '\n'}})
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
            text.replace(at, 4, 1, with);
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
}

}  // namespace

// `fresh_block` needs at least 494 bytes: a second text of 200 characters puts its terminator at
// 32 + 261 + 200 = 493.
Bytes reference_packet(const uint8_t* record, const Bytes& fresh_block) {
    Bytes block = fresh_block;
    uint8_t* d = &block[32];
    auto at = [&](size_t offset, size_t width) { return native(record + offset, width); };
    if (at(44, 4) & 1) set_big_endian(&block[16], 4, at(48, 4));
    set_big_endian(d + 0, 4, at(4, 4));
    for (size_t i = 0; i < 2; ++i) {
        d[4 + i] = record[8 + i];
        // Sent masked: 0x5A under mask 0xF0 gives 0x50. The 32-bit value further down is sent
        // without the AND.
        d[6 + i] = record[30 + i] & record[32 + i];
        d[8 + i] = record[32 + i];
        set_big_endian(d + 10 + 2 * i, 2, at(34 + 2 * i, 2) & at(38 + 2 * i, 2));
        set_big_endian(d + 14 + 2 * i, 2, at(38 + 2 * i, 2));
        d[18 + i] = record[10 + i];
        d[258 + i] = record[269 + i];
    }
    set_big_endian(d + 20, 2, at(62, 2));
    for (size_t i = 0; i < 6; ++i) set_big_endian(d + 22 + 2 * i, 2, at(12 + 2 * i, 2));
    for (size_t i = 0; i < 3; ++i) set_big_endian(d + 34 + 2 * i, 2, at(24 + 2 * i, 2));
    set_big_endian(d + 42, 2, at(64, 2));
    set_big_endian(d + 44, 2, at(66, 2));
    set_big_endian(d + 48, 4, at(52, 4));
    set_big_endian(d + 52, 4, at(56, 4));
    reference_packet_text(d + 56, record + 68);
    reference_packet_text(d + 261, record + 271);
    return block;
}

