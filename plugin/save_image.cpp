#include "save_image.h"

#include <algorithm>
#include <cstring>

#include "big_endian.h"

const ImageField kImageFields[] = {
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

constexpr char kDefaultSerialText[] = "[CR][LF]";

void encode_element(uint8_t* to, const uint8_t* from, uint8_t width) {
    switch (width) {
        case 2: { uint16_t v; std::memcpy(&v, from, 2); write_be16(to, v); break; }
        case 4: { uint32_t v; std::memcpy(&v, from, 4); write_be32(to, v); break; }
        default: *to = *from;
    }
}

void decode_element(uint8_t* to, const uint8_t* from, uint8_t width) {
    switch (width) {
        case 2: { const uint16_t v = read_be16(from); std::memcpy(to, &v, 2); break; }
        case 4: { const uint32_t v = read_be32(from); std::memcpy(to, &v, 4); break; }
        default: *to = *from;
    }
}

// Copies up to the first NUL, at most the field's characters; the rest stays
// NUL because the destination was cleared before.
void copy_text(char* to, const uint8_t* from) {
    const void* end = std::memchr(from, 0, kSerialTextMax);
    const size_t n = end ? static_cast<const uint8_t*>(end) - from : kSerialTextMax;
    std::memcpy(to, from, n);
}

}  // namespace

void save_image(const InstanceData& record, uint8_t (&image)[SAVE_IMAGE_SIZE]) {
    std::memset(image, 0, sizeof image);
    const auto* fields = reinterpret_cast<const uint8_t*>(&record);
    for (const ImageField& f : kImageFields) {
        if (f.is_text) {
            copy_text(reinterpret_cast<char*>(image + f.offset), fields + f.offset);
            continue;
        }
        for (int i = 0; i < f.count; ++i)
            encode_element(image + f.offset + i * f.width, fields + f.offset + i * f.width, f.width);
    }
    write_be16(image + 0, static_cast<uint16_t>(SAVE_FORMAT_VERSION));
    write_be16(image + 2, static_cast<uint16_t>(SAVE_IMAGE_SIZE));
}

void load_image(InstanceData& record, const uint8_t* image, uint32_t length) {
    // The working copy is zero past the input, so nothing from an earlier
    // image can reach the record however short this one is.
    uint8_t copy[SAVE_IMAGE_SIZE] = {};
    const uint32_t present = image ? std::min(length, SAVE_IMAGE_SIZE) : 0;
    if (present) std::memcpy(copy, image, present);

    std::memset(&record, 0, kPersistedSize);
    auto* fields = reinterpret_cast<uint8_t*>(&record);
    // Signed: every version below 2, negative ones included, loads like 1, and
    // every version above 7 like 7.
    const int version = std::clamp<int>(static_cast<int16_t>(read_be16(copy)), 1, SAVE_FORMAT_VERSION);

    for (const ImageField& f : kImageFields) {
        const bool held = version >= f.since && f.offset < present;
        if (!held) {
            if (f.is_text) std::memcpy(fields + f.offset, kDefaultSerialText, sizeof kDefaultSerialText);
            continue;
        }
        if (f.is_text) {
            copy_text(reinterpret_cast<char*>(fields + f.offset), copy + f.offset);
            continue;
        }
        for (int i = 0; i < f.count; ++i)
            decode_element(fields + f.offset + i * f.width, copy + f.offset + i * f.width, f.width);
    }
}
