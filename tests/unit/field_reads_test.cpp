// One field read in place from a copied image or packet, as a job run reads
// it, against the whole decode the workbench shows: the same value for every
// field, whatever the length and version, down to copies too short to hold
// the field (or a version) at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hostside/formats/image_layout.h"
#include "hostside/formats/packet_layout.h"

namespace {

// The step of 37 is odd, so any 256 bytes in a row are all different and a read at a wrong offset
// or in the wrong byte order gives another value. From 0x81 the bytes run 129, 166, 203, 240, then
// wrap to 21.
std::vector<uint8_t> counting_bytes(size_t size, uint8_t start) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(start + 37 * i);
    return bytes;
}

TEST(FieldReads, ImageNumbersAreWhatTheDecodeShowsForEveryLengthAndVersion) {
    const int versions[] = {-3, 0, 1, 2, 3, 4, 5, 6, 7, 300};
    const size_t lengths[] = {0, 1, 2, 44, 47, 48, 52, 60, 61, 62, 68, 270, 271, 470, 471, 472};
    for (int version : versions) {
        for (size_t length : lengths) {
            std::vector<uint8_t> bytes = counting_bytes(kImageSize, 0x81);
            // The version is stored high byte first: 300 becomes 0x01 0x2C, and -3 becomes 0xFF
            // 0xFD. It is written before the cut, so lengths 0 and 1 lose all or half of it.
            bytes[0] = static_cast<uint8_t>(static_cast<uint16_t>(version) >> 8);
            bytes[1] = static_cast<uint8_t>(version);
            bytes.resize(length);
            DecodedImage decoded = decode_image(bytes);
            for (const DecodedField& field : decoded.fields) {
                if (field.layout->kind == FieldKind::text) continue;
                const ImageFieldLayout* layout = find_image_field(field.layout->name);
                ASSERT_EQ(layout, field.layout);
                // The loop goes one past the last element on purpose: an index equal to the count
                // must read as 0, not as the bytes of the next field.
                for (int i = 0; i <= layout->count; ++i)
                    EXPECT_EQ(image_number(bytes.data(), bytes.size(), layout, i),
                              i < layout->count ? field.values[i] : 0)
                        << layout->name << "[" << i << "], version " << version << ", " << length << " bytes";
            }
        }
    }
    EXPECT_EQ(find_image_field("no_such_field"), nullptr);
    // A null layout, as a failed lookup returns, must also read as 0.
    EXPECT_EQ(image_number(nullptr, 0, nullptr, 0), 0);
}

TEST(FieldReads, PacketFieldsAreWhatTheDecodeShowsForEveryLength) {
    const size_t lengths[] = {0, 19, 20, 32, 88, 89, 92, 293, 493, 495, kPacketBlockSize};
    for (size_t length : lengths) {
        std::vector<uint8_t> block = counting_bytes(kPacketBlockSize, 0x40);
        block[32 + 56 + 5] = 0;  // serial text 1 ends early; text 2 runs to its end
        block.resize(length);
        const std::vector<PacketField> decoded = decode_packet(block);
        for (int f = 0; f < kPacketLayoutCount; ++f) {
            const PacketFieldLayout& layout = kPacketLayout[f];
            // The lookup has to return the table's own entry, because the decoded fields are
            // matched below by the address of their layout.
            ASSERT_EQ(find_packet_field(layout.name), &layout);
            // This stays null when the decode has no such field, and the single reads must then
            // give an empty text or zeros.
            const PacketField* shown = nullptr;
            for (const PacketField& field : decoded)
                if (field.layout == &layout) shown = &field;
            if (layout.is_text) {
                EXPECT_EQ(packet_text(block.data(), block.size(), &layout), shown ? shown->text : "")
                    << layout.name << ", " << length << " bytes";
                continue;
            }
            // As with images, the index just past the last element must read as 0.
            for (int i = 0; i <= layout.count; ++i)
                EXPECT_EQ(packet_value(block.data(), block.size(), &layout, i),
                          shown && i < layout.count ? shown->values[i] : 0)
                    << layout.name << "[" << i << "], " << length << " bytes";
        }
    }
}

}  // namespace
