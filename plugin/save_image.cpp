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

// The record's persisted part has the image's layout, so both directions are
// one copy and a byte swap of the multi-byte words in place. These are the
// words of the table above, version and length first.
constexpr uint16_t kWords16[] = {0,  2,  12, 14, 16, 18, 20, 22, 24, 26,
                                 28, 34, 36, 38, 40, 62, 64, 66};
constexpr uint16_t kWords32[] = {4, 44, 48, 52, 56};
constexpr uint16_t kReservedBytes[] = {42, 43, 61, 268, 471};
constexpr uint16_t kText1 = 68, kText2 = 271;

static_assert(offsetof(InstanceData, serial_text1) == kText1 && offsetof(InstanceData, serial_text2) == kText2);
static_assert(offsetof(InstanceData, serial_text1) + kSerialTextMax == 268);
static_assert(offsetof(InstanceData, serial_text2) + kSerialTextMax == 471);

// Version from which the image holds a field that older versions lack.
constexpr int kSinceDigital32 = 2, kSinceControllerIndex = 3, kSinceAnalog16 = 4, kSinceText1 = 5,
              kSinceText2 = 7;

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
    clear_behind_text(image + kText1);
    clear_behind_text(image + kText2);
}

void load_padded_image(InstanceData& record, const uint8_t (&image)[SAVE_IMAGE_SIZE], uint32_t present) {
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    std::memcpy(bytes, image, SAVE_IMAGE_SIZE);
    big_endian_to_native(bytes);
    for (uint16_t at : kReservedBytes) bytes[at] = 0;

    // Signed: every version below 2, negative ones included, loads like 1, and
    // every version above 7 like 7.
    const int version = record.version;
    if (version < kSinceDigital32) record.digital32_value = record.digital32_mask = 0;
    if (version < kSinceControllerIndex) record.controller_index = 0;
    if (version < kSinceAnalog16) std::memset(record.analog16_value, 0, sizeof record.analog16_value);
    if (version < kSinceText1) record.laser_bits_mask[0] = record.laser_bits_mask[1] = 0;
    // A text the version holds but a short input ends before reads as an older
    // version's text; the bytes of a field cut by the end are already zero.
    if (version >= kSinceText1 && present > kText1) clear_behind_text(bytes + kText1);
    else set_default_text(bytes + kText1);
    if (version >= kSinceText2 && present > kText2) clear_behind_text(bytes + kText2);
    else set_default_text(bytes + kText2);
}

void load_image(InstanceData& record, const uint8_t* image, uint32_t length) {
    // The working copy is zero past the input, so nothing from an earlier
    // image can reach the record however short this one is.
    uint8_t copy[SAVE_IMAGE_SIZE] = {};
    const uint32_t present = image ? std::min(length, SAVE_IMAGE_SIZE) : 0;
    if (present) std::memcpy(copy, image, present);
    load_padded_image(record, copy, present);
}
