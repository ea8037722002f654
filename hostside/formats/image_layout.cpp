/*
 * Turns a saved big-endian image into named fields and back, driven by one table whose rows give
 * each field's place, size and first version. Decoding clamps the stored version to 1..7, starts
 * each field at its default and replaces that only where the version holds the field and the bytes
 * reach it. image_number follows the same rules for a single number without building a
 * DecodedImage. Encoding produces 472 bytes marked version 7, whatever version was read. Decoded
 * fields point at table rows instead of copying them.
 */
#include "hostside/formats/image_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostside/formats/message_text.h"

// Rows must not overlap: analog10_value starts at 12 and takes 2 * 6 bytes, so analog12_value
// follows at 24. default_image finds some rows by name and uses the result unchecked, so renaming
// one means changing it there too.
const ImageFieldLayout kImageLayout[] = {
    {"version", 0, 2, 1, 1, FieldKind::number, true},
    {"length", 2, 2, 1, 1, FieldKind::number, false},
    {"output_flags", 4, 4, 1, 1, FieldKind::flags, false},
    {"laser_value", 8, 1, 2, 1, FieldKind::number, false},
    {"analog8_value", 10, 1, 2, 1, FieldKind::number, false},
    {"analog10_value", 12, 2, 6, 1, FieldKind::number, false},
    {"analog12_value", 24, 2, 3, 1, FieldKind::number, false},
    {"digital8_value", 30, 1, 2, 1, FieldKind::number, false},
    {"digital8_mask", 32, 1, 2, 1, FieldKind::number, false},
    {"digital16_value", 34, 2, 2, 1, FieldKind::number, false},
    {"digital16_mask", 38, 2, 2, 1, FieldKind::number, false},
    {"pulse_flags", 44, 4, 1, 1, FieldKind::number, false},
    {"pulse_duration_us", 48, 4, 1, 1, FieldKind::number, false},
    {"digital32_value", 52, 4, 1, 2, FieldKind::number, false},
    {"digital32_mask", 56, 4, 1, 2, FieldKind::number, false},
    {"controller_index", 60, 1, 1, 3, FieldKind::number, false},
    {"analog16_value", 62, 2, 3, 4, FieldKind::number, false},
    {"serial_text1", 68, 1, 200, 5, FieldKind::text, false},
    {"laser_bits_mask", 269, 1, 2, 5, FieldKind::number, false},
    {"serial_text2", 271, 1, 200, 7, FieldKind::text, false},
};
const int kImageLayoutCount = sizeof kImageLayout / sizeof kImageLayout[0];

// The gaps the table leaves: digital16_mask ends at 38 + 2 * 2 = 42 and pulse_flags starts at 44,
// so 42 and 43 are free. A field placed in a gap must take its offset off this list, or
// decode_image reports its bytes as reserved.
const uint16_t kImageReserved[] = {42, 43, 61, 268, 471};
const int kImageReservedCount = sizeof kImageReserved / sizeof kImageReserved[0];

namespace {

const char* const kDefaultText = "[CR][LF]";

uint32_t read_be(const uint8_t* at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | at[i];
    return value;
}

void write_be(uint8_t* at, int width, uint32_t value) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<uint8_t>(value);
}

// The version as stored; an image too short to hold one reads like version 1.
int stored_version(const uint8_t* bytes, size_t size) {
    // The cast keeps the sign: 0xFFFF is -1, which effective_version raises to 1, where 65535
    // would be lowered to 7.
    return size < 2 ? 0 : static_cast<int16_t>(read_be(bytes, 2));
}

bool holds(const ImageFieldLayout& layout, int loads_as, size_t size) {
    return layout.since <= loads_as && layout.offset + uint32_t{layout.width} * layout.count <= size;
}

int64_t number_at(const uint8_t* bytes, const ImageFieldLayout& layout, int index) {
    const uint32_t raw = read_be(bytes + layout.offset + index * layout.width, layout.width);
    // The cast fits two-byte fields only, which holds for version, the one signed row; a signed
    // field of another width needs its own conversion.
    return layout.is_signed ? static_cast<int16_t>(raw) : int64_t{raw};
}

DecodedField default_field(const ImageFieldLayout& layout) {
    DecodedField field{&layout, false, {}, {}};
    if (layout.kind == FieldKind::text)
        field.text = kDefaultText;
    else
        field.values.assign(layout.count, 0);
    return field;
}

}  // namespace

int effective_version(int version) { return std::clamp(version, 1, kImageVersion); }

uint32_t minimum_image_length(int version) {
    // The end of the last field the version holds; the reserved byte after
    // serial text 2 is not needed. Worked out once per version: a job's load
    // asks for every element.
    static const std::array<uint32_t, kImageVersion + 1> kEnds = [] {
        // With this table the ends for versions 1 to 7 are 52, 60, 61, 68, 271, 271 and 471;
        // version 6 adds no field. Entry 0 stays unused, since effective_version gives at least 1.
        std::array<uint32_t, kImageVersion + 1> ends{};
        for (int v = 1; v <= kImageVersion; ++v)
            for (const ImageFieldLayout& layout : kImageLayout)
                if (layout.since <= v)
                    ends[v] = std::max<uint32_t>(ends[v], layout.offset + uint32_t{layout.width} * layout.count);
        return ends;
    }();
    return kEnds[effective_version(version)];
}

std::string check_image_size(const std::vector<uint8_t>& bytes) { return check_image_size(bytes.data(), bytes.size()); }

std::string check_image_size(const uint8_t* bytes, size_t size) {
    if (image_size_fits(bytes, size)) return {};
    if (size < 2) return message_text(_("%1 bytes, too short to hold a version"), {std::to_string(size)});
    if (size > kImageSize)
        return message_text(_("%1 bytes, an image holds at most %2"), {std::to_string(size), std::to_string(kImageSize)});
    // Only sizes from 2 to 471 get here, so the version can be read. A version 3 image of 60 bytes
    // is refused, as controller_index at offset 60 makes it need 61.
    const int version = static_cast<int16_t>(read_be(bytes, 2));
    const uint32_t needed = minimum_image_length(version);
    if (size < needed)
        return message_text(_("%1 bytes, a version %2 image needs %3"),
                            {std::to_string(size), std::to_string(version), std::to_string(needed)});
    return {};
}

DecodedImage decode_image(const std::vector<uint8_t>& bytes) {
    DecodedImage image;
    image.version = stored_version(bytes.data(), bytes.size());
    image.loads_as = effective_version(image.version);
    for (const ImageFieldLayout& layout : kImageLayout) {
        DecodedField field = default_field(layout);
        // Both version and length count: bytes beyond what an older version holds are not read as
        // fields, and a field the bytes do not reach keeps its default.
        if (holds(layout, image.loads_as, bytes.size())) {
            field.present = true;
            if (layout.kind == FieldKind::text) {
                const uint8_t* at = bytes.data() + layout.offset;
                // A text that fills its 200 characters has no NUL; the search then ends at the
                // field's end and takes them whole.
                field.text.assign(at, std::find(at, at + layout.count, 0));
            } else {
                for (int i = 0; i < layout.count; ++i) field.values[i] = number_at(bytes.data(), layout, i);
            }
        }
        image.fields.push_back(field);
    }
    // Reserved bytes are checked by length alone, not by version: a 52-byte image has only 42 and
    // 43 looked at.
    for (uint16_t offset : kImageReserved)
        if (offset < bytes.size() && bytes[offset] != 0) image.nonzero_reserved.push_back(offset);
    return image;
}

const ImageFieldLayout* find_image_field(const char* name) {
    for (const ImageFieldLayout& layout : kImageLayout)
        if (std::strcmp(layout.name, name) == 0) return &layout;
    return nullptr;
}

int64_t image_number(const uint8_t* bytes, size_t size, const ImageFieldLayout* field, int index) {
    if (!field || field->kind == FieldKind::text || index < 0 || index >= field->count) return 0;
    if (!holds(*field, effective_version(stored_version(bytes, size)), size)) return 0;
    return number_at(bytes, *field, index);
}

std::vector<uint8_t> encode_image(const DecodedImage& image) {
    // Starting from zeros gives the reserved bytes, the padding behind short texts and fields
    // missing from `image` their value.
    std::vector<uint8_t> bytes(kImageSize, 0);
    for (const DecodedField& field : image.fields) {
        const ImageFieldLayout& layout = *field.layout;
        uint8_t* at = bytes.data() + layout.offset;
        if (layout.kind == FieldKind::text) {
            std::copy_n(field.text.begin(), std::min<size_t>(field.text.size(), layout.count), at);
        } else {
            for (int i = 0; i < layout.count && i < static_cast<int>(field.values.size()); ++i)
                write_be(at + i * layout.width, layout.width, static_cast<uint32_t>(field.values[i]));
        }
    }
    // Written last so that the version and length fields carried over from an older image do not
    // survive.
    write_be(bytes.data(), 2, kImageVersion);
    write_be(bytes.data() + 2, 2, kImageSize);
    return bytes;
}

DecodedImage default_image() {
    DecodedImage image;
    image.version = image.loads_as = kImageVersion;
    for (const ImageFieldLayout& layout : kImageLayout) image.fields.push_back(default_field(layout));
    // A fresh element's duration differs from the 0 that default_field gives when an image lacks
    // the field.
    find_field(image, "pulse_duration_us")->values[0] = 500000;
    for (DecodedField& field : image.fields) field.present = true;
    find_field(image, "version")->values[0] = kImageVersion;
    find_field(image, "length")->values[0] = kImageSize;
    return image;
}

DecodedField* find_field(DecodedImage& image, const std::string& name) {
    // The pointer leads into image.fields, so adding fields to the image can invalidate it.
    for (DecodedField& field : image.fields)
        if (name == field.layout->name) return &field;
    return nullptr;
}
