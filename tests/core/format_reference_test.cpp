// The plug-in's save, load and packet against a plain implementation of the
// formats kept here: field by field from the tables, big-endian by shifts, the
// texts' markers replaced one by one. Random records, images of every version
// and length, and texts of plain characters, markers, UTF-8 sequences and
// stray bytes of 0x80 and above, in the C and two UTF-8 locales: the packet
// carries the stored bytes in each.
#include <clocale>
#include <cstring>
#include <random>
#include <string>

#include "tests/core/plugin_fixture.h"

namespace {

// --- The reference ------------------------------------------------------------

struct Field {
    size_t offset, width, count;
    int since;
};

// Image order; the texts (68 and 271, since 5 and 7) are handled apart.
constexpr Field kFields[] = {
    {0, 2, 1, 1},  {2, 2, 1, 1},  {4, 4, 1, 1},  {8, 1, 2, 1},  {10, 1, 2, 1}, {12, 2, 6, 1},
    {24, 2, 3, 1}, {30, 1, 2, 1}, {32, 1, 2, 1}, {34, 2, 2, 1}, {38, 2, 2, 1}, {44, 4, 1, 1},
    {48, 4, 1, 1}, {52, 4, 1, 2}, {56, 4, 1, 2}, {60, 1, 1, 3}, {62, 2, 3, 4}, {269, 1, 2, 5},
};
struct TextField {
    size_t offset;
    int since;
};
constexpr TextField kTexts[] = {{68, 5}, {271, 7}};

uint32_t native(const uint8_t* p, size_t width) {
    if (width == 1) return *p;
    if (width == 2) { uint16_t v; std::memcpy(&v, p, 2); return v; }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void set_native(uint8_t* p, size_t width, uint32_t v) {
    if (width == 1) *p = static_cast<uint8_t>(v);
    else if (width == 2) { const auto w = static_cast<uint16_t>(v); std::memcpy(p, &w, 2); }
    else std::memcpy(p, &v, 4);
}
uint32_t big_endian(const uint8_t* p, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}
void set_big_endian(uint8_t* p, size_t width, uint32_t v) {
    for (size_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

Bytes reference_save(const uint8_t* record) {
    Bytes image(472, 0);
    for (const Field& f : kFields)
        for (size_t i = 0; i < f.count; ++i)
            set_big_endian(&image[f.offset + i * f.width], f.width, native(record + f.offset + i * f.width, f.width));
    set_big_endian(&image[0], 2, 7);
    set_big_endian(&image[2], 2, 472);
    for (const TextField& t : kTexts)
        for (size_t i = 0; i < 200 && record[t.offset + i]; ++i) image[t.offset + i] = record[t.offset + i];
    return image;
}

// The persisted part (472 bytes) a load gives. Missing bytes of a short input
// read as zero; a text that the version holds but that starts past the end of
// the input gets the older versions' default.
Bytes reference_load(const Bytes& input) {
    Bytes image(472, 0);
    std::copy(input.begin(), input.begin() + std::min<size_t>(input.size(), 472), image.begin());
    const size_t present = std::min<size_t>(input.size(), 472);
    const int version = std::clamp<int>(static_cast<int16_t>(big_endian(&image[0], 2)), 1, 7);
    Bytes record(472, 0);
    for (const Field& f : kFields) {
        if (version < f.since) continue;
        for (size_t i = 0; i < f.count; ++i)
            set_native(&record[f.offset + i * f.width], f.width, big_endian(&image[f.offset + i * f.width], f.width));
    }
    for (const TextField& t : kTexts) {
        if (version >= t.since && t.offset < present)
            for (size_t i = 0; i < 200 && image[t.offset + i]; ++i) record[t.offset + i] = image[t.offset + i];
        else
            std::memcpy(&record[t.offset], "[CR][LF]", 8);
    }
    return record;
}

// The stored bytes as they stand, whatever the locale, with the markers
// replaced one by one: every "[CR]", then every "[LF]".
void reference_packet_text(uint8_t* field, const uint8_t* stored) {
    std::string text;
    for (size_t i = 0; i < 200 && stored[i]; ++i) text += static_cast<char>(stored[i]);
    for (const auto& [marker, with] : {std::pair{std::string("[CR]"), '\r'}, {std::string("[LF]"), '\n'}})
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
            text.replace(at, 4, 1, with);
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
}

// The whole block (header and data) from a block filled with `fill`.
Bytes reference_packet(const uint8_t* record, const Bytes& fresh_block) {
    Bytes block = fresh_block;
    uint8_t* d = &block[32];
    auto at = [&](size_t offset, size_t width) { return native(record + offset, width); };
    if (at(44, 4) & 1) set_big_endian(&block[16], 4, at(48, 4));
    set_big_endian(d + 0, 4, at(4, 4));
    for (size_t i = 0; i < 2; ++i) {
        d[4 + i] = record[8 + i];
        d[6 + i] = record[30 + i] & record[32 + i];
        d[8 + i] = record[32 + i];
        set_big_endian(d + 10 + 2 * i, 2, at(34 + 2 * i, 2) & at(38 + 2 * i, 2));
        set_big_endian(d + 14 + 2 * i, 2, at(38 + 2 * i, 2));
        d[18 + i] = record[10 + i];
        d[258 + i] = record[269 + i];
    }
    set_big_endian(d + 20, 2, at(62, 2));
    for (size_t i = 0; i < 6; ++i) set_big_endian(d + 22 + 2 * i, 2, at(12 + 2 * i, 2));
    for (size_t i = 0; i < 3; ++i) set_big_endian(d + 34 + 2 * i, 2, at(24 + 2 * i, 2));
    set_big_endian(d + 42, 2, at(64, 2));
    set_big_endian(d + 44, 2, at(66, 2));
    set_big_endian(d + 48, 4, at(52, 4));
    set_big_endian(d + 52, 4, at(56, 4));
    reference_packet_text(d + 56, record + 68);
    reference_packet_text(d + 261, record + 271);
    return block;
}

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
        set_big_endian(&image[0], 2, static_cast<uint16_t>(kVersions[below(std::size(kVersions))]));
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
