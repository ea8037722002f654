// The plug-in's save, load and packet against the suite's plain implementation
// of the formats (image_reference). Random records, images of every version
// and length, and texts of plain characters, markers, UTF-8 sequences and
// stray bytes of 0x80 and above, in the C and two UTF-8 locales: the packet
// carries the stored bytes in each.
#include <clocale>
#include <cstring>
#include <random>
#include <string>

#include "tests/core/image_reference.h"
#include "tests/core/plugin_fixture.h"

namespace {

// --- Random inputs ------------------------------------------------------------

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(engine_); }
    uint8_t byte() { return static_cast<uint8_t>(below(256)); }

    // Up to 201 bytes of plain characters, markers (also broken and lower-case
    // ones), UTF-8 sequences and stray bytes of 0x80 and above; with or without
    // a terminator, with rubbish behind it.
    void text(uint8_t* field) {
        static const char* const kPieces[] = {"[CR]", "[LF]", "[cr]", "[CR", "LF]", "[", "]", "[[CR]]",
                                              "\xC3\xA4", "\xE2\x82\xAC", "\xFF", "\x80", "A", "b", " ", "~"};
        const int style = static_cast<int>(below(4));
        std::string text;
        const size_t length = below(4) == 0 ? 200 + below(3) : below(201);
        while (text.size() < length) {
            if (style == 0) text += static_cast<char>(0x20 + below(0x5F));           // plain
            else if (style == 1) text += kPieces[below(2)];                          // markers only
            else if (style == 2) text += kPieces[below(std::size(kPieces))];         // anything
            else text += static_cast<char>(1 + below(255));                          // any byte but NUL
        }
        for (size_t i = 0; i < 201; ++i) field[i] = byte();
        std::memcpy(field, text.data(), std::min<size_t>(text.size(), 201));
        if (text.size() < 201 && below(4) != 0) field[text.size()] = 0;
    }

    // A record's persisted part, every byte random, texts as above.
    Bytes record() {
        Bytes r(472);
        for (uint8_t& b : r) b = byte();
        text(&r[68]);
        text(&r[271]);
        return r;
    }

    // An image of any version (negative, 0..10, 0x8000 and above) and any length.
    Bytes image() {
        static const int16_t kVersions[] = {-32768, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x7FFF};
        Bytes image = record();
        put_be16(image, 0, static_cast<uint16_t>(kVersions[below(std::size(kVersions))]));
        const uint32_t pick = below(5);
        size_t length = pick == 0 ? 472 : pick == 1 ? 473 + below(40) : below(473);
        image.resize(length, 0xEE);
        return image;
    }

private:
    std::mt19937 engine_;
};

uint8_t* record_bytes(HostElement& element) { return static_cast<uint8_t*>(element.host()->plugin_data); }

std::string first_difference(const Bytes& expected, const uint8_t* actual, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (expected[i] != actual[i])
            return "byte " + std::to_string(i) + ": expected " + std::to_string(expected[i]) + ", got " +
                   std::to_string(actual[i]);
    return {};
}

class FormatReference : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam();
    }
    void TearDown() override {
        std::setlocale(LC_ALL, previous_.c_str());
        qelt_test_set_alloc_fill(-1);
    }
    std::string previous_;
};

TEST_P(FormatReference, SaveOfRandomRecords) {
    Random random(11);
    HostElement element;
    for (int n = 0; n < 3000; ++n) {
        const Bytes record = random.record();
        std::memcpy(record_bytes(element), record.data(), 472);
        const Bytes saved = element.save();
        ASSERT_EQ(first_difference(reference_save(record.data()), saved.data(), 472), "") << "record " << n;
    }
}

// Each input is also handed over from the save buffer itself, as a host that
// duplicates an element does.
TEST_P(FormatReference, LoadOfRandomImagesOfEveryVersionAndLength) {
    Random random(12);
    HostElement element;
    for (int n = 0; n < 3000; ++n) {
        const Bytes image = random.image();
        ASSERT_EQ(element.load(image), 1);
        const Bytes expected = reference_load(image);
        ASSERT_EQ(first_difference(expected, record_bytes(element), 472), "")
            << "image " << n << " of " << image.size() << " bytes";

        const Bytes resaved = element.save();
        uint32_t length = 0;
        const uint8_t* buffer = plugin().get_save_data(element.host(), &length);
        HostElement copy;
        ASSERT_EQ(plugin().set_loaded_data(copy.host(), length, buffer), VAXO_OK);
        ASSERT_EQ(first_difference(reference_load(resaved), record_bytes(copy), 472), "") << "image " << n;
    }
}

TEST_P(FormatReference, PacketOfRandomRecords) {
    Random random(13);
    HostElement element;
    for (int n = 0; n < 3000; ++n) {
        const int fill = static_cast<int>(random.below(256));
        qelt_test_set_alloc_fill(fill);
        qelt_bin_data* fresh = qelt_util_alloc_bin_data(7, 6, 0, 464);
        const Bytes fresh_block(qelt_bin_bytes(fresh), qelt_bin_bytes(fresh) + 496);
        qelt_util_release_bin_data(fresh);

        const Bytes record = random.record();
        std::memcpy(record_bytes(element), record.data(), 472);
        uint32_t flags = 0, controller = 0;
        int32_t code = 0;
        OutputPacket* packet = nullptr;
        ASSERT_EQ(plugin().get_bin_value(element.host(), &flags, &packet, &controller, &code), VAXO_OK);
        const std::string difference =
            first_difference(reference_packet(record.data(), fresh_block), qelt_bin_bytes(packet), 496);
        plugin().release_bin_data(element.host());
        ASSERT_EQ(difference, "") << "record " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatReference, ::testing::Values("C", "C.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) {
                             const std::string name = info.param;
                             return name == "C" ? std::string("C") : name == "C.UTF-8" ? std::string("Utf8") : std::string("German");
                         });

}  // namespace
