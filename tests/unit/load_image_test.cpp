// load_image and save_image on raw buffers: what the exports cannot show, such
// as a null image, buffers of exactly the given length, and records whose texts
// fill all 201 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "hostside/formats/image_layout.h"
#include "plugin/record/save_image.h"

namespace {

void ignore_refresh(uint64_t, HostInstance*) {}

TEST(LoadImage, KeepsTheRunTimePointers) {
    InstanceData record;
    set_builtin_defaults(record);
    record.refresh_callback = ignore_refresh;
    record.output_packet = reinterpret_cast<OutputPacket*>(uintptr_t{0x1000});
    uint8_t image[SAVE_IMAGE_SIZE] = {0, 7};
    load_image(record, image, sizeof image);
    EXPECT_EQ(record.refresh_callback, ignore_refresh);
    EXPECT_EQ(record.output_packet, reinterpret_cast<OutputPacket*>(uintptr_t{0x1000}));
}

TEST(LoadImage, NullImageLoadsLikeAnEmptyOne) {
    InstanceData record;
    std::memset(&record, 0x77, sizeof record);
    load_image(record, nullptr, 472);
    EXPECT_EQ(record.version, 0);
    EXPECT_EQ(record.output_flags, 0u);
    EXPECT_EQ(record.pulse_duration_us, 0u);
    EXPECT_EQ(record.controller_index, 0);
    EXPECT_STREQ(record.serial_text1, "[CR][LF]");
    EXPECT_STREQ(record.serial_text2, "[CR][LF]");
    EXPECT_EQ(record.serial_text2[kSerialTextMax], '\0');
}

// Every length from 0 to 472, each in a heap block of exactly that size: the
// sanitizer build reports any read past the caller's bytes.
TEST(LoadImage, ReadsNoByteBeyondTheGivenLength) {
    for (uint32_t length = 0; length <= SAVE_IMAGE_SIZE; ++length) {
        auto bytes = std::make_unique<uint8_t[]>(length ? length : 1);
        std::memset(bytes.get(), 'q', length);
        if (length >= 2) bytes[1] = 7;
        if (length >= 1) bytes[0] = 0;
        InstanceData record;
        load_image(record, bytes.get(), length);
        EXPECT_LE(std::strlen(record.serial_text1), size_t{kSerialTextMax}) << length;
        EXPECT_LE(std::strlen(record.serial_text2), size_t{kSerialTextMax}) << length;
    }
}

TEST(SaveImage, TextWithoutTerminatorIsCutTo200Characters) {
    InstanceData record;
    set_builtin_defaults(record);
    std::memset(record.serial_text1, 'a', sizeof record.serial_text1);  // 201 bytes, no NUL
    std::memset(record.serial_text2, 'b', sizeof record.serial_text2);
    uint8_t image[SAVE_IMAGE_SIZE];
    save_image(record, image);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 68), 200), std::string(200, 'a'));
    EXPECT_EQ(image[268], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 271), 200), std::string(200, 'b'));
    EXPECT_EQ(image[471], 0);
}

TEST(SaveImage, FieldTableCoversTheImageWithoutOverlap) {
    bool covered[SAVE_IMAGE_SIZE] = {};
    for (size_t i = 0; i < kImageFieldCount; ++i) {
        const ImageField& f = kImageFields[i];
        for (size_t b = f.offset; b < size_t{f.offset} + f.width * f.count; ++b) {
            ASSERT_LT(b, SAVE_IMAGE_SIZE) << f.name;
            EXPECT_FALSE(covered[b]) << f.name << " overlaps at " << b;
            covered[b] = true;
        }
    }
    // The reserved bytes as the host side's image layout, written apart, lists them.
    const std::set<size_t> reserved_bytes(kImageReserved, kImageReserved + kImageReservedCount);
    for (size_t b = 0; b < SAVE_IMAGE_SIZE; ++b) {
        const bool reserved = reserved_bytes.count(b) != 0;
        EXPECT_EQ(covered[b], !reserved) << "byte " << b;
    }
}

}  // namespace
