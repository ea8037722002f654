// The output packet through vaxo_get_bin_value / vaxo_release_bin_data /
// vaxo_continuous_stream: layout, serial texts, refusal, release, failures.
#include <clocale>
#include <string>

#include <vaxo/output_flags.h>
#include "tests/core/plugin_fixture.h"

namespace {

constexpr size_t kHeader = 32;
// None of the values in distinct_values_image contains this byte, so a place that still holds it
// was not written.
constexpr uint8_t kFill = 0xAA;

// Restores the locale and the block library's test hooks after each test.
class OutputPacketTest : public testing::Test {
protected:
    void SetUp() override {
        // Passing null asks for the current locale without changing it. The name is copied because
        // a later setlocale may overwrite the buffer it points into.
        locale_ = std::setlocale(LC_ALL, nullptr);
        qelt_test_set_alloc_fill(kFill);
    }
    void TearDown() override {
        qelt_test_set_alloc_fill(-1);
        // Takes back a failure that a test armed but did not use up, so it cannot hit an
        // allocation of the next test.
        qelt_test_fail_next_allocs(0);
        std::setlocale(LC_ALL, locale_.c_str());
    }

    // The starting values are patterns to recognise: an output equal to that of a fresh Call{} was
    // left alone by the plug-in. The pointer is one of them and must not be followed, so block()
    // and data() may be used only after a call that returned 1.
    struct Call {
        int32_t result = 0;
        uint32_t flags = 0xCAFEF00D;
        OutputPacket* packet = reinterpret_cast<OutputPacket*>(uintptr_t{0x1234});
        uint32_t controller = 0xCAFEF00D;
        int32_t code = 12345;
    };
    Call get_packet(HostElement& element) {
        Call c;
        c.result = plugin().get_bin_value(element.host(), &c.flags, &c.packet, &c.controller, &c.code);
        return c;
    }
    static const uint8_t* block(const Call& c) { return qelt_bin_bytes(c.packet); }
    static const uint8_t* data(const Call& c) { return block(c) + kHeader; }

    // As a member it is created before SetUp and destroyed after TearDown. Its destructor releases
    // an outstanding packet, so a test may end with one still out.
    HostElement element;

private:
    std::string locale_;
};

// An image whose every field holds a value of its own.
Bytes distinct_values_image() {
    Bytes image = blank_image(7);
    put_be32(image, 4, 0x8AF8A5C3);  // output_flags, bits 19 and 25 among them
    image[8] = 0x11;                 // laser_value
    image[9] = 0x22;
    image[10] = 0x33;  // analog8_value
    image[11] = 0x44;
    // Gives 0x0301 to 0x0306. The two bytes of each value differ, so a wrong byte order shows as
    // well as a wrong element.
    for (int i = 0; i < 6; ++i) put_be16(image, 12 + 2 * i, static_cast<uint16_t>(0x0301 + i));
    for (int i = 0; i < 3; ++i) put_be16(image, 24 + 2 * i, static_cast<uint16_t>(0x0A01 + i));
    // With the masks below, 0xFF & 0x0F gives 0x0F and 0x5A & 0xF0 gives 0x50. A missing AND or
    // masks taken in the wrong order would change both bytes.
    image[30] = 0xFF;  // digital8_value
    image[31] = 0x5A;
    image[32] = 0x0F;  // digital8_mask
    image[33] = 0xF0;
    // Masked, these become 0xFFFF & 0x0F0F = 0x0F0F and 0x1234 & 0xFF00 = 0x1200.
    put_be16(image, 34, 0xFFFF);  // digital16_value
    put_be16(image, 36, 0x1234);
    put_be16(image, 38, 0x0F0F);  // digital16_mask
    put_be16(image, 40, 0xFF00);
    put_be32(image, 44, 0);  // pulse off
    // Set although the pulse is off, so code that ignored the switch would put 500000 into the
    // header word.
    put_be32(image, 48, 500000);
    // Here the mask must not be applied: the packet is expected to carry 0xFFFFFFFF, where an AND
    // would give 0x0000FFFF.
    put_be32(image, 52, 0xFFFFFFFF);  // digital32_value
    put_be32(image, 56, 0x0000FFFF);  // digital32_mask
    image[60] = 5;
    put_be16(image, 62, 0xA001);  // analog16_value
    put_be16(image, 64, 0xA002);
    put_be16(image, 66, 0xA003);
    put_text(image, 68, "one[CR][LF]");
    image[269] = 0x81;  // laser_bits_mask
    image[270] = 0x18;
    put_text(image, 271, "two");
    return image;
}

TEST_F(OutputPacketTest, DataAreaCarriesEveryFieldBigEndian) {
    ASSERT_EQ(element.load(distinct_values_image()), 1);
    const Call c = get_packet(element);
    ASSERT_EQ(c.result, 1);
    EXPECT_EQ(c.flags, VAXO_PACKET_FLAGS);
    EXPECT_EQ(c.controller, 5u);
    EXPECT_EQ(c.code, VAXO_STREAM_CODE);
    // The record holds the same pointer the caller got; the release is given just the host record
    // and has to find the packet from there.
    ASSERT_EQ(c.packet, element.record().output_packet);
    const uint8_t* d = data(c);

    struct Field {
        const char* name;
        size_t offset;
        Bytes bytes;
    };
    // Offsets count from the end of the header. Rows of fill bytes are gaps, such as 40 and 41
    // behind the three 2-byte values that start at 34. Only the listed bytes are compared, so what
    // follows a text's terminator goes unchecked.
    const Field fields[] = {
        {"output_flags", 0, {0x8A, 0xF8, 0xA5, 0xC3}},
        {"laser_value", 4, {0x11, 0x22}},
        {"digital8 value AND mask", 6, {0x0F, 0x50}},
        {"digital8_mask", 8, {0x0F, 0xF0}},
        {"digital16 value AND mask", 10, {0x0F, 0x0F, 0x12, 0x00}},
        {"digital16_mask", 14, {0x0F, 0x0F, 0xFF, 0x00}},
        {"analog8_value", 18, {0x33, 0x44}},
        {"analog16_value[0]", 20, {0xA0, 0x01}},
        {"analog10_value", 22, {3, 1, 3, 2, 3, 3, 3, 4, 3, 5, 3, 6}},
        {"analog12_value", 34, {0x0A, 1, 0x0A, 2, 0x0A, 3}},
        {"unwritten 40-41", 40, {kFill, kFill}},
        {"analog16_value[1..2]", 42, {0xA0, 0x02, 0xA0, 0x03}},
        {"unwritten 46-47", 46, {kFill, kFill}},
        {"digital32_value as stored", 48, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"digital32_mask", 52, {0x00, 0x00, 0xFF, 0xFF}},
        {"serial text 1", 56, {'o', 'n', 'e', 13, 10, 0}},
        {"unwritten 256-257", 256, {kFill, kFill}},
        {"laser_bits_mask", 258, {0x81, 0x18}},
        {"unwritten 260", 260, {kFill}},
        {"serial text 2", 261, {'t', 'w', 'o', 0}},
        {"unwritten 461-463", 461, {kFill, kFill, kFill}},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Bytes(d + f.offset, d + f.offset + f.bytes.size()), f.bytes);
    }
    EXPECT_EQ(get_be32(block(c) + 16), 0xAAAAAAAAu) << "pulse off: the header word keeps the allocation's bytes";
}

TEST_F(OutputPacketTest, PulseOnWritesItsLengthIntoTheHeaderWord) {
    Bytes image = blank_image(7);
    put_be32(image, 44, 1);
    put_be32(image, 48, 500000);
    ASSERT_EQ(element.load(image), 1);
    const Call c = get_packet(element);
    ASSERT_EQ(c.result, 1);
    // 500000 is 0x0007A120, written with the high byte first.
    EXPECT_EQ(Bytes(block(c) + 16, block(c) + 20), (Bytes{0x00, 0x07, 0xA1, 0x20}));
}

TEST_F(OutputPacketTest, NoFlagsStillFillsEveryValue) {
    Bytes image = distinct_values_image();
    put_be32(image, 4, 0);
    ASSERT_EQ(element.load(image), 1);
    const Call c = get_packet(element);
    ASSERT_EQ(c.result, 1);
    // The flag word is zero, yet the values sampled from the start, the middle and the end of the
    // data area are those of the full image.
    EXPECT_EQ(get_be32(data(c)), 0u);
    EXPECT_EQ(data(c)[4], 0x11);
    EXPECT_EQ(get_be16(data(c) + 44), 0xA003);
    EXPECT_EQ(data(c)[259], 0x18);
}

struct TextCase {
    const char* name;
    std::string stored;
    Bytes sent;  // up to and including the terminator
};

class SerialTextTest : public OutputPacketTest {
protected:
    // Sends one text through both serial fields. The expected bytes include the terminator, so a
    // text that comes out too long fails as well as one that is cut.
    void check(const TextCase& c) {
        SCOPED_TRACE(c.name);
        // A new zeroed image for each case: put_text copies no terminator, so in a reused image
        // the tail of a longer earlier text would follow a shorter one.
        Bytes image = blank_image(7);
        put_text(image, 68, c.stored.c_str());
        put_text(image, 271, c.stored.c_str());
        ASSERT_EQ(element.load(image), 1);
        const Call call = get_packet(element);
        ASSERT_EQ(call.result, 1);
        EXPECT_EQ(Bytes(data(call) + 56, data(call) + 56 + c.sent.size()), c.sent);
        EXPECT_EQ(Bytes(data(call) + 261, data(call) + 261 + c.sent.size()), c.sent);
        EXPECT_EQ(element.record().serial_text1, c.stored) << "the record keeps its markers";
        // Without this the next case's get_packet would be refused with 9, as all cases of a test
        // share one element.
        plugin().release_bin_data(element.host());
    }
};

TEST_F(SerialTextTest, MarkersBecomeControlCharacters) {
    // A marker has to match exactly, case and closing bracket included, and its four characters
    // become one byte; anything else passes through. In "[[CR]]" the inner four are replaced and
    // the outer brackets stay.
    const TextCase cases[] = {
        {"default", "[CR][LF]", {13, 10, 0}},
        {"letters and markers", "A[CR]B[LF]", {'A', 13, 'B', 10, 0}},
        {"reversed", "[LF][CR]", {10, 13, 0}},
        {"repeated", "[CR][CR][CR]", {13, 13, 13, 0}},
        {"nested brackets", "[[CR]]", {'[', 13, ']', 0}},
        {"lower case stays", "[cr][lf]", {'[', 'c', 'r', ']', '[', 'l', 'f', ']', 0}},
        {"mixed case stays", "[Cr]", {'[', 'C', 'r', ']', 0}},
        {"unclosed stays", "[CR[LF", {'[', 'C', 'R', '[', 'L', 'F', 0}},
        {"empty", "", {0}},
    };
    for (const TextCase& c : cases) check(c);
}

TEST_F(SerialTextTest, TextOf200CharactersGoesOutWhole) {
    // At this length the terminators land at data offsets 56 + 200 = 256 and 261 + 200 = 461, two
    // of the bytes that keep the fill when the texts are shorter.
    const std::string text(200, 'z');
    Bytes sent(text.begin(), text.end());
    sent.push_back(0);  // the terminator takes the unused byte behind the field
    check({"200 characters", text, sent});
}

// The packet carries the stored bytes, markers aside, whatever the host's
// locale: a byte sequence that happens to be valid UTF-8 (C3 A9, E2 82 AC) is
// not decoded in a UTF-8 locale, and a byte that is no valid text in the
// locale (a Latin-1 letter, a lone continuation byte) is not dropped.
TEST_F(SerialTextTest, StoredBytesGoOutAsTheyAreInEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // setlocale gives null for a locale that is not installed, which fails the test instead of
        // skipping the case. TearDown puts the former locale back.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "localedef -i de_DE -f UTF-8 de_DE.UTF-8";
        // A hex escape takes in every hex digit that follows it, so a new case must not put a
        // letter from A to F or a digit directly behind one.
        check({"Latin-1 letters", "caf\xE9[CR]\xFF", {'c', 'a', 'f', 0xE9, 13, 0xFF, 0}});
        check({"lone continuation byte", "\x80[LF]", {0x80, 10, 0}});
        check({"UTF-8 e acute", "caf\xC3\xA9[CR]", {'c', 'a', 'f', 0xC3, 0xA9, 13, 0}});
        check({"UTF-8 euro sign", "5 \xE2\x82\xAC[LF]", {'5', ' ', 0xE2, 0x82, 0xAC, 10, 0}});
        check({"a marker split by a high byte stays", "[C\xC3\xA9R]", {'[', 'C', 0xC3, 0xA9, 'R', ']', 0}});
    }
}

TEST_F(OutputPacketTest, SecondCallIsRefusedWhileAPacketIsOut) {
    Bytes image = blank_image(7);
    // Not zero, so the refused call is seen to report the loaded index.
    image[60] = 7;
    ASSERT_EQ(element.load(image), 1);
    const Call first = get_packet(element);
    ASSERT_EQ(first.result, 1);

    const Call second = get_packet(element);
    // A refusal still fills in the controller and the code, while packet and flags keep their
    // starting values. The first packet stays in the record, and no second block is left behind.
    EXPECT_EQ(second.result, 9);
    EXPECT_EQ(second.controller, 7u);
    EXPECT_EQ(second.code, VAXO_STREAM_CODE);
    EXPECT_EQ(second.packet, Call{}.packet) << "packet_out is left alone";
    EXPECT_EQ(second.flags, Call{}.flags) << "flags_out is left alone";
    EXPECT_EQ(element.record().output_packet, first.packet);
    EXPECT_EQ(qelt_test_live_blocks(), 1);
}

TEST_F(OutputPacketTest, ReleaseFreesThePacketAndANewOneShowsCurrentValues) {
    Bytes image = blank_image(7);
    image[8] = 1;
    ASSERT_EQ(element.load(image), 1);
    ASSERT_EQ(get_packet(element).result, 1);
    EXPECT_EQ(qelt_test_live_blocks(), 1);

    plugin().release_bin_data(element.host());
    EXPECT_EQ(qelt_test_live_blocks(), 0);
    EXPECT_EQ(element.record().output_packet, nullptr);

    // Changes the value from 1 to 2 between the packets, so one built from the earlier content
    // would be noticed.
    image[8] = 2;
    ASSERT_EQ(element.load(image), 1);
    const Call again = get_packet(element);
    ASSERT_EQ(again.result, 1);
    EXPECT_EQ(data(again)[4], 2);
    plugin().release_bin_data(element.host());
    EXPECT_EQ(qelt_test_live_blocks(), 0);
}

TEST_F(OutputPacketTest, ReleaseWithoutAPacketDoesNothing) {
    plugin().release_bin_data(element.host());
    plugin().release_bin_data(element.host());
    EXPECT_EQ(qelt_test_live_blocks(), 0);
    EXPECT_EQ(element.record().output_packet, nullptr);
    // Releases with nothing to free must not get in the way of a later packet.
    EXPECT_EQ(get_packet(element).result, 1);
}

TEST_F(OutputPacketTest, PacketsOfTwoElementsAreIndependent) {
    HostElement other;
    ASSERT_EQ(get_packet(element).result, 1);
    EXPECT_EQ(get_packet(other).result, 1);
    EXPECT_EQ(qelt_test_live_blocks(), 2);
    plugin().release_bin_data(other.host());
    // Still refused after the other element's release: each element keeps track of its own packet,
    // and the one block left is this element's.
    EXPECT_EQ(get_packet(element).result, 9);
    EXPECT_EQ(qelt_test_live_blocks(), 1);
}

TEST_F(OutputPacketTest, AllocationFailureReportsElevenAndALaterCallSucceeds) {
    Bytes image = blank_image(7);
    image[60] = 3;
    ASSERT_EQ(element.load(image), 1);
    // Armed after the load, so that the failure falls on the packet's block. The failed call uses
    // up the count of 1, which is why the later call succeeds with no reset in between.
    qelt_test_fail_next_allocs(1);
    const Call failed = get_packet(element);
    EXPECT_EQ(failed.result, 11);
    EXPECT_EQ(failed.controller, 3u);
    EXPECT_EQ(failed.code, VAXO_STREAM_CODE);
    EXPECT_EQ(failed.packet, Call{}.packet);
    EXPECT_EQ(failed.flags, Call{}.flags);
    // A pointer left here would make the later call return 9 instead of 1.
    EXPECT_EQ(element.record().output_packet, nullptr);
    EXPECT_EQ(qelt_test_live_blocks(), 0);

    const Call later = get_packet(element);
    EXPECT_EQ(later.result, 1);
    EXPECT_NE(later.packet, nullptr);
}

TEST_F(OutputPacketTest, ContinuousStreamReportsTheControllerAsStored) {
    for (uint8_t index : {0, 8, 9, 255}) {  // 9 and above: kept as loaded
        SCOPED_TRACE(int{index});
        Bytes image = blank_image(7);
        image[60] = index;
        ASSERT_EQ(element.load(image), 1);
        // Not 0, because index 0 is one of the cases and would then pass even if the call wrote
        // nothing.
        uint32_t controller = 0xCAFEF00D;
        int32_t code = 0;
        EXPECT_TRUE(plugin().continuous_stream(element.host(), &controller, &code));
        EXPECT_EQ(controller, index);
        EXPECT_EQ(code, VAXO_STREAM_CODE);

        const Call c = get_packet(element);
        EXPECT_EQ(c.controller, index);
        // Lets the next round build a packet of its own instead of being refused with 9.
        plugin().release_bin_data(element.host());
    }
}

}  // namespace
