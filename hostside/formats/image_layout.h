// The saved element image as the workbench reads it, from its own table, so
// that decoding checks the plug-in instead of repeating it: 472 bytes,
// big-endian, version 7; older versions lack some fields, which then load
// with fixed defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kImageSize = 472;
constexpr int kImageVersion = 7;

enum class FieldKind { number, flags, text };

struct ImageFieldLayout {
    const char* name;
    uint16_t offset;
    uint8_t width;   // bytes of one element (a text: 1)
    uint16_t count;  // elements; a text's characters
    int since;       // lowest version that holds the field
    FieldKind kind;
    bool is_signed;
};

extern const ImageFieldLayout kImageLayout[];
extern const int kImageLayoutCount;

// Reserved bytes: written as zero, ignored on load.
extern const uint16_t kImageReserved[];
extern const int kImageReservedCount;

struct DecodedField {
    const ImageFieldLayout* layout;
    bool present;                  // the version holds it; otherwise the default
    std::vector<int64_t> values;   // numbers
    std::string text;              // texts, without the NUL padding
};

struct DecodedImage {
    int version = 0;      // as stored, signed
    int loads_as = 0;     // the version whose fields a load takes: 1..7
    std::vector<DecodedField> fields;
    std::vector<uint16_t> nonzero_reserved;
};

// Versions below 2 read like 1, above 7 like 7.
int effective_version(int version);

// Bytes an image of `version` needs for its own fields.
uint32_t minimum_image_length(int version);

// Whether an input's size is fine: at least the version's own fields, at
// most 472. A whole image holds every version's fields, so it asks nothing
// more; a job's load asks this of every element.
inline bool image_size_fits(const uint8_t* bytes, size_t size) {
    return size == kImageSize ||
           (size >= 2 && size < kImageSize && size >= minimum_image_length(static_cast<int16_t>(bytes[0] << 8 | bytes[1])));
}

// The same, with the problem: empty string when fine.
std::string check_image_size(const std::vector<uint8_t>& bytes);
std::string check_image_size(const uint8_t* bytes, size_t size);

// Decodes an image whose size check_image_size accepted.
DecodedImage decode_image(const std::vector<uint8_t>& bytes);

// The row of the table with that name, or null: looked up once by whoever
// reads the same field of many images.
const ImageFieldLayout* find_image_field(const char* name);

// Element `index` of a number field read straight from `size` bytes of an
// image, as decode_image reads it: the stored value when the image's version
// holds the field and the bytes reach it, else the field's default (0); 0
// for no field, a text or an index past the field's count.
int64_t image_number(const uint8_t* bytes, size_t size, const ImageFieldLayout* field, int index);

// Writes a version 7 image from decoded fields (defaults where absent).
std::vector<uint8_t> encode_image(const DecodedImage& image);

// The image a version 7 save of a fresh built-in element gives.
DecodedImage default_image();

// The field by name, or null.
DecodedField* find_field(DecodedImage& image, const std::string& name);
