// The saved form of an element: 472 bytes, big-endian, format version 7.
// Images of versions 1..7 load back; a field an older version lacks gets the
// value that version implies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/record/instance_data.h"

constexpr uint32_t SAVE_IMAGE_SIZE = 472;
constexpr int16_t SAVE_FORMAT_VERSION = 7;

// One field of the image. The image keeps the record's field order, so a field
// has the same offset in the image as in the record's persisted part.
struct ImageField {
    const char* name;
    uint16_t offset;
    uint8_t width;        // bytes of one element: 1, 2 or 4; a text is 1 byte wide
    uint16_t count;       // elements (characters for a text)
    int16_t since;        // lowest image version that holds the field
    bool is_text;         // a serial text; missing, it reads "[CR][LF]"
};

// What a text holds where the image has none.
inline constexpr char kMissingText[] = "[CR][LF]";

// The fields in image order. Reserved bytes (42-43, 61, 268, 471) are not listed.
inline constexpr ImageField kImageFields[] = {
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
inline constexpr size_t kImageFieldCount = sizeof kImageFields / sizeof kImageFields[0];

// Writes the image of the record's persisted part into `image`.
void save_image(const InstanceData& record, uint8_t (&image)[SAVE_IMAGE_SIZE]);

// Replaces the record's persisted part by the decoded `image` of `length` bytes
// (the first 472 when longer). The run-time pointers stay. A field that the
// version holds but that lies wholly past the end of a short input takes the
// value an older version would give it; bytes of a field cut by the end read as
// zero. Never reads past `length`; `image` may be the save buffer itself.
void load_image(InstanceData& record, const uint8_t* image, uint32_t length);
