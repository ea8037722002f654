// The saved image through vaxo_get_save_data / vaxo_set_loaded_data: the bytes
// of a save, every loader version, and inputs shorter or longer than an image.
#include <algorithm>
#include <string>

#include <vaxo/output_flags.h>
#include "tests/core/image_reference.h"
#include "tests/core/plugin_fixture.h"

namespace {

// Bytes no default and no header can produce, so any of them in a save shows a
// leftover from this image.
Bytes earlier_image() {
    Bytes image(472, 0xEE);
    put_be16(image, 0, 7);
    put_be16(image, 2, 472);
    return image;
}

// Odd, never zero (texts run to the end of their field) and never 0xEE.
Bytes patterned_image(uint16_t version, size_t size = 472) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(0x01 | (i & 0x7F));
    if (size >= 2) put_be16(image, 0, version);
    if (size >= 4) put_be16(image, 2, 472);
    return image;
}

std::string hex_diff(const Bytes& got, const Bytes& want) {
    std::string out;
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i] && out.size() < 400)
            out += "@" + std::to_string(i) + ": " + std::to_string(got[i]) + " want " + std::to_string(want[i]) + "; ";
    return out;
}

class SavedImageTest : public testing::Test {
protected:
    HostElement element;
};

TEST_F(SavedImageTest, FreshElementSavesTheBuiltInTemplate) {
    Bytes want(472, 0);
    put_be16(want, 0, 7);
    put_be16(want, 2, 472);
    put_be32(want, 48, 500000);
    put_text(want, 68, kDefaultText);
    put_text(want, 271, kDefaultText);
    ASSERT_EQ(element.create_result(), 1);
    const Bytes got = element.save();
    EXPECT_EQ(got, want) << hex_diff(got, want);
    EXPECT_EQ(got[48], 0x00);
    EXPECT_EQ(got[49], 0x07);
    EXPECT_EQ(got[50], 0xA1);
    EXPECT_EQ(got[51], 0x20);
}

TEST_F(SavedImageTest, EveryVersionWordLoadsLikeItsVersion) {
    struct Case {
        uint16_t raw;
        int loads_like;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
                          {0, 1}, {0xFFFF, 1}, {0x8000, 1}, {0x8007, 1}, {8, 7}, {9, 7}, {0x7FFF, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version word " + std::to_string(c.raw));
        ASSERT_EQ(reference_version(c.raw), c.loads_like);  // the oracle itself
        const Bytes image = patterned_image(c.raw);
        EXPECT_EQ(element.load(image), 1);
        const Bytes got = element.save();
        const Bytes want = reference_save_after_load(image);
        EXPECT_EQ(got, want) << hex_diff(got, want);
        // The record keeps the image's own version and length words.
        EXPECT_EQ(element.record().version, static_cast<int16_t>(c.raw));
        EXPECT_EQ(element.record().length, 472);
    }
}

// After a full image, a short one of every version and every length at or next
// to a field boundary: no byte of the earlier image may reach the record.
TEST_F(SavedImageTest, ShortInputsTakeNothingFromAnEarlierImage) {
    const size_t lengths[] = {0, 1, 2, 3, 4, 51, 52, 59, 60, 61, 67, 68, 69, 270, 271, 272, 470, 471};
    for (uint16_t version = 1; version <= 7; ++version) {
        for (size_t length : lengths) {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(length) + " bytes");
            ASSERT_EQ(element.load(earlier_image()), 1);
            element.save();  // the shared buffer now holds the earlier image too
            // Exactly `length` bytes of the host's memory, so a read past them
            // shows under the sanitizers.
            const Bytes input = patterned_image(version, length);
            auto exact = std::make_unique<uint8_t[]>(std::max<size_t>(length, 1));
            std::copy(input.begin(), input.end(), exact.get());
            EXPECT_EQ(plugin().set_loaded_data(element.host(), static_cast<uint32_t>(length), exact.get()), VAXO_OK);

            const Bytes got = element.save();
            EXPECT_EQ(std::count(got.begin(), got.end(), 0xEE), 0);
            const Bytes want = reference_save_after_load(input);
            EXPECT_EQ(got, want) << hex_diff(got, want);
            Bytes header(4, 0);
            std::copy_n(input.begin(), std::min<size_t>(length, 4), header.begin());
            EXPECT_EQ(element.record().version, static_cast<int16_t>(get_be16(&header[0])));
            EXPECT_EQ(element.record().length, get_be16(&header[2]));
        }
    }
}

TEST_F(SavedImageTest, NullDataLoadsAsAnEmptyInput) {
    ASSERT_EQ(element.load(earlier_image()), 1);
    EXPECT_EQ(plugin().set_loaded_data(element.host(), 472, nullptr), VAXO_OK);
    EXPECT_EQ(element.save(), reference_save_after_load(Bytes{}));
}

TEST_F(SavedImageTest, LongInputIsReadAsItsFirst472Bytes) {
    Bytes input = patterned_image(7, 500);
    std::fill(input.begin() + 472, input.end(), 0xEE);
    ASSERT_EQ(element.load(input), 1);
    const Bytes got = element.save();
    EXPECT_EQ(got, reference_save_after_load(Bytes(input.begin(), input.begin() + 472)));
}

TEST_F(SavedImageTest, Version3ImageSavesAsVersion7WithLaterFieldsAtDefaults) {
    Bytes v3 = blank_image(3);
    put_be16(v3, 2, 61);
    put_be32(v3, 4, OUT_DIGITAL8_1 | OUT_ANALOG10_2);
    v3[8] = 0xA5;
    put_be16(v3, 14, 1023);
    v3[30] = 0xF0;
    v3[32] = 0x3C;
    put_be16(v3, 38, 0xBEEF);
    v3[42] = v3[43] = 0x77;  // reserved: ignored on load, zero on save
    put_be32(v3, 44, 1);
    put_be32(v3, 48, 1234);
    put_be32(v3, 52, 0xDEADBEEF);
    put_be32(v3, 56, 0x0000FFFF);
    v3[60] = 4;
    v3[61] = 0x77;
    put_be16(v3, 62, 0x1234);  // not held by version 3
    put_text(v3, 68, "version 3 holds no text");
    v3[269] = 0xFF;

    ASSERT_EQ(element.load(v3), 1);
    const Bytes got = element.save();

    Bytes want = v3;
    put_be16(want, 0, 7);
    put_be16(want, 2, 472);
    want[42] = want[43] = want[61] = 0;
    std::fill(want.begin() + 62, want.end(), 0);
    put_text(want, 68, kDefaultText);
    put_text(want, 271, kDefaultText);
    EXPECT_EQ(got, want) << hex_diff(got, want);
    EXPECT_EQ(element.record().controller_index, 4);
}

TEST_F(SavedImageTest, FieldsDecodeFromBigEndian) {
    Bytes image = blank_image(7);
    put_be32(image, 4, 0x01020304);
    put_be16(image, 12, 0x0102);
    put_be16(image, 22, 0x0A0B);
    put_be16(image, 40, 0xC0DE);
    put_be32(image, 48, 0x00ABCDEF);
    put_be32(image, 52, 0x80000001);
    put_be16(image, 66, 0xFEDC);
    ASSERT_EQ(element.load(image), 1);
    const InstanceData& r = element.record();
    EXPECT_EQ(r.output_flags, 0x01020304u);
    EXPECT_EQ(r.analog10_value[0], 0x0102);
    EXPECT_EQ(r.analog10_value[5], 0x0A0B);
    EXPECT_EQ(r.digital16_mask[1], 0xC0DE);
    EXPECT_EQ(r.pulse_duration_us, 0x00ABCDEFu);
    EXPECT_EQ(r.digital32_value, 0x80000001u);
    EXPECT_EQ(r.analog16_value[2], 0xFEDC);
}

TEST_F(SavedImageTest, TextsOfExactly200CharactersSurviveASaveAndALoad) {
    Bytes image = blank_image(7);
    std::fill(image.begin() + 68, image.begin() + 268, 'x');
    std::fill(image.begin() + 271, image.begin() + 471, 'y');
    ASSERT_EQ(element.load(image), 1);
    EXPECT_EQ(std::string(element.record().serial_text1), std::string(200, 'x'));
    EXPECT_EQ(std::string(element.record().serial_text2), std::string(200, 'y'));

    const Bytes saved = element.save();
    EXPECT_EQ(std::count(saved.begin() + 68, saved.begin() + 268, 'x'), 200);
    EXPECT_EQ(saved[268], 0);
    EXPECT_EQ(std::count(saved.begin() + 271, saved.begin() + 471, 'y'), 200);
    EXPECT_EQ(saved[471], 0);

    HostElement again;
    ASSERT_EQ(again.load(saved), 1);
    EXPECT_EQ(again.save(), saved);
}

TEST_F(SavedImageTest, UnusedFlagBitsAndMaskedOffValueBitsComeBackUnchanged) {
    Bytes image = blank_image(7);
    put_be32(image, 4, (1u << 19) | (1u << 25) | (1u << 31) | OUT_DIGITAL8_1);
    image[30] = 0xFF;  // value bits under a clear mask carry no meaning, but stay
    image[32] = 0x0F;
    put_be16(image, 34, 0xFFFF);
    put_be32(image, 44, 0xFFFFFFFE);  // pulse off, other bits without a meaning
    put_be32(image, 52, 0xFFFFFFFF);
    ASSERT_EQ(element.load(image), 1);
    const Bytes saved = element.save();
    EXPECT_EQ(saved, image) << hex_diff(saved, image);
}

TEST_F(SavedImageTest, LengthWordOfTheImageIsNotCheckedAgainstItsVersion) {
    Bytes image = patterned_image(7);
    put_be16(image, 2, 10);
    ASSERT_EQ(element.load(image), 1);
    EXPECT_EQ(element.save(), reference_save_after_load(image));
    EXPECT_EQ(element.record().length, 10);
}

TEST(SavedImageBuffer, TwoSavesShareOneBufferHoldingTheLastImage) {
    HostElement first, second;
    Bytes image = blank_image(7);
    put_be32(image, 4, 0x00ABCDEF);
    ASSERT_EQ(second.load(image), 1);

    uint32_t length = 0;
    const uint8_t* a = plugin().get_save_data(first.host(), &length);
    const uint8_t* b = plugin().get_save_data(second.host(), &length);
    EXPECT_EQ(a, b);
    EXPECT_EQ(get_be32(b + 4), 0x00ABCDEFu);
    EXPECT_EQ(get_be32(b + 48), 0u);  // the loaded image had no pulse length
}

}  // namespace

namespace {

// A host may duplicate an element by handing the save pointer straight back.
TEST(SavedImageBuffer, LoadingTheSaveBufferItselfLoadsItsImage) {
    HostElement original, duplicate;
    Bytes image = patterned_image(7);
    ASSERT_EQ(original.load(image), 1);
    uint32_t length = 0;
    const uint8_t* saved = plugin().get_save_data(original.host(), &length);
    const Bytes want(saved, saved + length);
    ASSERT_EQ(plugin().set_loaded_data(duplicate.host(), length, saved), VAXO_OK);
    EXPECT_EQ(duplicate.save(), want);
    // A short view of the buffer, too: the bytes behind it must not count.
    plugin().get_save_data(original.host(), &length);
    ASSERT_EQ(plugin().set_loaded_data(duplicate.host(), 60, saved), VAXO_OK);
    EXPECT_EQ(duplicate.save(), reference_save_after_load(Bytes(want.begin(), want.begin() + 60)));
}

}  // namespace
