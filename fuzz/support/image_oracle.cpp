#include "fuzz/support/image_oracle.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A record field's element as a number, read in the record's own byte order.
int64_t record_number(const InstanceData& record, const ImageFieldLayout& layout, int i) {
    const auto* at = reinterpret_cast<const uint8_t*>(&record) + layout.offset + i * layout.width;
    switch (layout.width) {
        case 1: return *at;
        case 2: {
            uint16_t v;
            std::memcpy(&v, at, 2);
            return layout.is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v};
        }
        default: {
            uint32_t v;
            std::memcpy(&v, at, 4);
            return v;
        }
    }
}

}  // namespace

DecodedImage expected_load(const uint8_t* data, size_t length) {
    const size_t n = data ? std::min<size_t>(length, kImageSize) : 0;
    std::vector<uint8_t> padded(kImageSize, 0);
    if (n) std::memcpy(padded.data(), data, n);
    DecodedImage expected = decode_image(padded);
    // A field past the end gets the default of a field the version lacks: a
    // version 1 image (all zero) lacks both texts; numbers read zero.
    const DecodedImage version1 = decode_image(std::vector<uint8_t>(kImageSize, 0));
    for (size_t i = 0; i < expected.fields.size(); ++i) {
        DecodedField& field = expected.fields[i];
        if (field.layout->offset < n) continue;
        field.present = false;
        if (field.layout->kind == FieldKind::text)
            field.text = version1.fields[i].text;
        else
            std::fill(field.values.begin(), field.values.end(), 0);
    }
    return expected;
}

std::array<uint8_t, kImageSize> expected_save(const DecodedImage& loaded) {
    const std::vector<uint8_t> bytes = encode_image(loaded);
    std::array<uint8_t, kImageSize> image{};
    std::copy_n(bytes.begin(), kImageSize, image.begin());
    return image;
}

const char* first_difference(const InstanceData& record, const DecodedImage& expected) {
    for (const DecodedField& field : expected.fields) {
        const ImageFieldLayout& layout = *field.layout;
        if (layout.kind == FieldKind::text) {
            const char* text = reinterpret_cast<const char*>(&record) + layout.offset;
            // The record's texts end inside their 201 bytes, with NUL padding behind.
            if (std::memchr(text, 0, kSerialTextMax + 1) == nullptr) return layout.name;
            if (field.text != text) return layout.name;
            for (size_t k = field.text.size(); k <= kSerialTextMax; ++k)
                if (text[k] != 0) return layout.name;
            continue;
        }
        for (int i = 0; i < layout.count; ++i)
            if (record_number(record, layout, i) != field.values[i]) return layout.name;
    }
    return nullptr;
}
