#include "plugin/record/save_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "plugin/record/big_endian.h"

constexpr ImageField kImageFields[] = {
    {"version", 0, 2, 1, 1, false},
    {"length", 2, 2, 1, 1, false},
    {"output_flags", 4, 4, 1, 1, false},
    {"laser_value", 8, 1, 2, 1, false},
    {"analog8_value", 10, 1, 2, 1, false},
    {"analog10_value", 12, 2, 6, 1, false},
    {"analog12_value", 24, 2, 3, 1, false},
    {"digital8_value", 30, 1, 2, 1, false},
    {"digital8_mask", 32, 1, 2, 1, false},
    {"digital16_value", 34, 2, 2, 1, false},
    {"digital16_mask", 38, 2, 2, 1, false},
    {"pulse_flags", 44, 4, 1, 1, false},
    {"pulse_duration_us", 48, 4, 1, 1, false},
    {"digital32_value", 52, 4, 1, 2, false},
    {"digital32_mask", 56, 4, 1, 2, false},
    {"controller_index", 60, 1, 1, 3, false},
    {"analog16_value", 62, 2, 3, 4, false},
    {"serial_text1", 68, 1, kSerialTextMax, 5, true},
    {"laser_bits_mask", 269, 1, 2, 5, false},
    {"serial_text2", 271, 1, kSerialTextMax, 7, true},
};
const size_t kImageFieldCount = sizeof kImageFields / sizeof kImageFields[0];

namespace {

// The record's persisted part has the image's layout, so both directions are
// one copy and a byte swap of the multi-byte words in place. The words are
// those of the field table, version and length first.
template <uint8_t Width>
constexpr size_t word_count() {
    size_t n = 0;
    for (const ImageField& f : kImageFields)
        if (!f.is_text && f.width == Width) n += f.count;
    return n;
}

template <uint8_t Width>
constexpr std::array<uint16_t, word_count<Width>()> word_offsets() {
    std::array<uint16_t, word_count<Width>()> at{};
    size_t n = 0;
    for (const ImageField& f : kImageFields)
        if (!f.is_text && f.width == Width)
            for (int i = 0; i < f.count; ++i) at[n++] = static_cast<uint16_t>(f.offset + i * Width);
    return at;
}

// The fields a load may have to give a default: those older versions lack, and
// the texts, which a short input may end before.
constexpr bool may_default(const ImageField& f) { return f.since > 1 || f.is_text; }

constexpr size_t defaultable_count() {
    size_t n = 0;
    for (const ImageField& f : kImageFields) n += may_default(f);
    return n;
}

constexpr std::array<ImageField, defaultable_count()> defaultable_fields() {
    std::array<ImageField, defaultable_count()> out{};
    size_t n = 0;
    for (const ImageField& f : kImageFields)
        if (may_default(f)) out[n++] = f;
    return out;
}

constexpr auto kDefaultableFields = defaultable_fields();
constexpr auto kWords16 = word_offsets<2>();
constexpr auto kWords32 = word_offsets<4>();
static_assert(kWords16[0] == 0 && kWords16[1] == 2, "version and length lead the table");
constexpr uint16_t kReservedBytes[] = {42, 43, 61, 268, 471};

static_assert(offsetof(InstanceData, serial_text1) + kSerialTextMax == 268);
static_assert(offsetof(InstanceData, serial_text2) + kSerialTextMax == 471);

constexpr char kDefaultSerialText[] = "[CR][LF]";

void native_to_big_endian(uint8_t* bytes, size_t first16) {
    for (size_t i = first16; i < std::size(kWords16); ++i) {
        uint16_t v;
        std::memcpy(&v, bytes + kWords16[i], 2);
        write_be16(bytes + kWords16[i], v);
    }
    for (uint16_t at : kWords32) {
        uint32_t v;
        std::memcpy(&v, bytes + at, 4);
        write_be32(bytes + at, v);
    }
}

void big_endian_to_native(uint8_t* bytes) {
    for (uint16_t at : kWords16) {
        const uint16_t v = read_be16(bytes + at);
        std::memcpy(bytes + at, &v, 2);
    }
    for (uint16_t at : kWords32) {
        const uint32_t v = read_be32(bytes + at);
        std::memcpy(bytes + at, &v, 4);
    }
}

// A text ends at its first NUL or after 200 characters; everything behind it
// in its 200 bytes becomes NUL.
void clear_behind_text(uint8_t* text) {
    const size_t n = strnlen(reinterpret_cast<const char*>(text), kSerialTextMax);
    std::memset(text + n, 0, kSerialTextMax - n);
}

void set_default_text(uint8_t* text) {
    std::memcpy(text, kDefaultSerialText, sizeof kDefaultSerialText);
    std::memset(text + sizeof kDefaultSerialText, 0, kSerialTextMax - sizeof kDefaultSerialText);
}

}  // namespace

void save_image(const InstanceData& record, uint8_t (&image)[SAVE_IMAGE_SIZE]) {
    std::memcpy(image, &record, SAVE_IMAGE_SIZE);
    write_be16(image + 0, static_cast<uint16_t>(SAVE_FORMAT_VERSION));
    write_be16(image + 2, static_cast<uint16_t>(SAVE_IMAGE_SIZE));
    native_to_big_endian(image, 2);  // every word but version and length
    for (uint16_t at : kReservedBytes) image[at] = 0;
    for (const ImageField& f : kDefaultableFields)
        if (f.is_text) clear_behind_text(image + f.offset);
}

void load_padded_image(InstanceData& record, const uint8_t (&image)[SAVE_IMAGE_SIZE], uint32_t present) {
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    std::memcpy(bytes, image, SAVE_IMAGE_SIZE);
    big_endian_to_native(bytes);
    for (uint16_t at : kReservedBytes) bytes[at] = 0;

    // Signed: every version below 2, negative ones included, loads like 1, and
    // every version above 7 like 7. A field the version lacks takes its default;
    // so does a text that a short input ends before. The bytes of other fields
    // cut by the end are already zero.
    const int version = record.version;
    for (const ImageField& f : kDefaultableFields) {
        uint8_t* field = bytes + f.offset;
        const bool held = version >= f.since && (!f.is_text || f.offset < present);
        if (f.is_text) held ? clear_behind_text(field) : set_default_text(field);
        else if (!held) std::memset(field, 0, f.width * f.count);
    }
}
