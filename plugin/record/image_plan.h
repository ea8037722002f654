// The image cut into blocks of one vector register, with what each byte of a
// block needs, worked out from the field table when compiling: where a word's
// bytes come from when its byte order turns, which bytes belong to a text or
// to no field, which fields a version lacks, and a missing text's bytes.
//
// Blocks start at every multiple of the width; where the image is no multiple
// of it, the last block ends with the image and overlaps the one before, so no
// block reads or writes a byte outside the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/record/save_image.h"

inline constexpr int kOldestImageVersion = 1;

template <size_t Width>
struct ImageBlock {
    uint16_t start;
    alignas(Width) uint8_t from[Width];      // byte i comes from byte from[i] of its 16-byte lane
    alignas(Width) uint8_t missing[Width];   // a missing text's bytes, zero elsewhere
    alignas(Width) uint8_t saved[Width];     // what a save writes as version and length, zero elsewhere
    bool turns;                               // some word's bytes turn round in this block
    bool has_missing;                         // a missing text has bytes of its own here
    uint64_t text1, text2;                    // bit i: byte i belongs to the text
    uint64_t no_field;                        // bit i: byte i belongs to no field, so it is zero
    uint64_t saved_as_is;                     // bit i: a save writes byte i from `saved`
    uint64_t lacked[SAVE_FORMAT_VERSION + 1]; // bit i: byte i is of a field that version lacks
    uint64_t fresh;                           // bit i: byte i is not in the block before too
    uint8_t overlap;                          // bytes shared with the block before (the last block's)
};

template <size_t Width>
inline constexpr size_t kImageBlockCount = (SAVE_IMAGE_SIZE + Width - 1) / Width;

template <size_t Width>
struct ImagePlan {
    ImageBlock<Width> blocks[kImageBlockCount<Width>];
};

namespace image_plan_detail {

// Where byte `at` of the image comes from when its word turns round, and the
// index of the field that holds it (kImageFieldCount for a byte of no field;
// an index, not a pointer: the sanitizers' builds cannot compare addresses of
// globals while compiling).
struct ByteSource {
    uint16_t from;
    size_t field;
};

constexpr ByteSource source_of(size_t at) {
    for (size_t i = 0; i < kImageFieldCount; ++i) {
        const ImageField& f = kImageFields[i];
        const size_t size = size_t{f.width} * f.count;
        if (at < f.offset || at >= f.offset + size) continue;
        if (f.is_text || f.width == 1) return {static_cast<uint16_t>(at), i};
        const size_t word = f.offset + (at - f.offset) / f.width * f.width;
        return {static_cast<uint16_t>(word + (f.width - 1 - (at - word))), i};
    }
    return {static_cast<uint16_t>(at), kImageFieldCount};
}

// The texts, first and second in image order.
constexpr const ImageField& text_field(int which) {
    int seen = 0;
    for (const ImageField& f : kImageFields)
        if (f.is_text && ++seen == which) return f;
    throw "the image holds two texts";
}

}  // namespace image_plan_detail

template <size_t Width>
constexpr ImagePlan<Width> make_image_plan() {
    static_assert(Width == 16 || Width == 32 || Width == 64, "a register of 16, 32 or 64 bytes");
    static_assert(SAVE_IMAGE_SIZE >= Width, "at least one whole block");
    static_assert(kImageFields[0].offset == 0 && kImageFields[1].offset == 2 && kImageFields[1].width == 2,
                  "version and length, two bytes each, lead the image");
    using image_plan_detail::source_of;
    ImagePlan<Width> plan{};
    constexpr size_t count = kImageBlockCount<Width>;
    for (size_t b = 0; b < count; ++b) {
        ImageBlock<Width>& block = plan.blocks[b];
        block.start = static_cast<uint16_t>(b + 1 < count ? b * Width : SAVE_IMAGE_SIZE - Width);
        const size_t end_before = b == 0 ? 0 : plan.blocks[b - 1].start + Width;
        block.overlap = static_cast<uint8_t>(end_before > block.start ? end_before - block.start : 0);
        for (size_t i = 0; i < Width; ++i) {
            const size_t at = block.start + i;
            const image_plan_detail::ByteSource source = source_of(at);
            // A word never crosses a 16-byte lane: words lie at multiples of their width.
            if (static_cast<size_t>(source.from - block.start) / 16 != i / 16) throw "a word across a lane";
            block.from[i] = static_cast<uint8_t>((source.from - block.start) % 16);
            if (source.from != at) block.turns = true;
            const uint64_t bit = uint64_t{1} << i;
            if (at >= end_before) block.fresh |= bit;
            if (source.field == kImageFieldCount) {
                block.no_field |= bit;
                continue;
            }
            const ImageField& f = kImageFields[source.field];
            if (at < 4) {  // version and length, big-endian
                block.saved_as_is |= bit;
                const uint16_t value = at < 2 ? SAVE_FORMAT_VERSION : SAVE_IMAGE_SIZE;
                block.saved[i] = static_cast<uint8_t>(at % 2 ? value : value >> 8);
            }
            for (int version = 0; version <= SAVE_FORMAT_VERSION; ++version)
                if (!f.is_text && f.since > (version < kOldestImageVersion ? kOldestImageVersion : version))
                    block.lacked[version] |= bit;
            if (!f.is_text) continue;
            (f.offset == image_plan_detail::text_field(1).offset ? block.text1 : block.text2) |= bit;
            if (at - f.offset < sizeof kMissingText - 1) {
                block.missing[i] = static_cast<uint8_t>(kMissingText[at - f.offset]);
                block.has_missing = true;
            }
        }
    }
    return plan;
}
