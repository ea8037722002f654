// Our stand-ins for the host maker's libraries, where the plug-in relies on
// their behaviour: data blocks and their test hooks, the 8-bit conversions, and
// the decimal-number control's reading of its text.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstring>
#include <string>

#include <vaxo/qelt.h>
#include <vaxo/qeltwx.h>

namespace {

TEST(DataBlocks, HeaderAndFillAsDocumented) {
    qelt_test_set_alloc_fill(0xAA);
    qelt_bin_data* block = qelt_util_alloc_bin_data(7, 6, 0, 464);
    // Reset ahead of the first ASSERT, which may leave the test: a fill byte left on would break
    // tests that expect cleared blocks.
    qelt_test_set_alloc_fill(-1);
    ASSERT_NE(block, nullptr);
    const uint8_t* b = qelt_bin_bytes(block);
    uint32_t word;
    std::memcpy(&word, b, 4);
    EXPECT_EQ(word, QELT_BIN_MAGIC);
    EXPECT_EQ(b[4], 7);
    EXPECT_EQ(b[5], 6);
    std::memcpy(&word, b + 12, 4);
    EXPECT_EQ(word, 464u);
    for (int i = 16; i < 20; ++i) EXPECT_EQ(b[i], 0xAA) << "the owner word keeps the fill";
    for (int i = 20; i < 32; ++i) EXPECT_EQ(b[i], 0) << i;
    for (int i = 32; i < 32 + 464; ++i) ASSERT_EQ(b[i], 0xAA) << i;
    EXPECT_EQ(qelt_test_live_blocks(), 1);
    qelt_util_release_bin_data(block);
    // Releasing null must leave the count alone: it ends at 0, not at -1.
    qelt_util_release_bin_data(nullptr);
    EXPECT_EQ(qelt_test_live_blocks(), 0);
}

TEST(DataBlocks, FailureHookCountsDown) {
    // Two failures are armed and two allocations use them up, so the third succeeds without a
    // reset.
    qelt_test_fail_next_allocs(2);
    EXPECT_EQ(qelt_util_alloc_bin_data(7, 6, 0, 464), nullptr);
    EXPECT_EQ(qelt_util_alloc_bin_data(7, 6, 0, 464), nullptr);
    qelt_bin_data* block = qelt_util_alloc_bin_data(7, 6, 0, 464);
    EXPECT_NE(block, nullptr);
    const uint8_t* b = qelt_bin_bytes(block);
    // Starts at 16, so it takes in the owner word, which holds 0xAA when a fill is set.
    for (int i = 16; i < 32 + 464; ++i) ASSERT_EQ(b[i], 0) << "cleared without a fill byte, at " << i;
    qelt_util_release_bin_data(block);
    EXPECT_EQ(qelt_test_live_blocks(), 0);
}

TEST(AsciiConversion, StringToCharCutsAndTerminates) {
    struct Case {
        const char* name;
        wxString text;
        int size;
        std::string written;  // before the terminator
    };
    const Case cases[] = {
        {"short", "abc", 200, "abc"},
        {"cut to size", wxString(250, 'x'), 200, std::string(200, 'x')},
        {"exactly size", wxString(200, 'y'), 200, std::string(200, 'y')},
        {"Latin-1 keeps its byte", wxString::FromUTF8("caf\xC3\xA9"), 200, "caf\xE9"},
        {"beyond Latin-1 becomes ?", wxString::FromUTF8("\xE2\x82\xAC"), 200, "?"},
        {"size zero", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest case writes 200 characters and a terminator at index 200, then reads index
        // 201, so 260 bytes leave room.
        char dest[260];
        std::memset(dest, '#', sizeof dest);
        // The size and the returned count both leave out the terminator: 250 characters cut to 200
        // return 200, and size zero still writes a NUL at index 0.
        EXPECT_EQ(qelt_unicode_stringToCharASCII(c.text, dest, c.size), static_cast<int>(c.written.size()));
        EXPECT_EQ(std::string(dest), c.written);
        EXPECT_EQ(dest[c.written.size() + 1], '#') << "nothing is cleared behind the terminator";
    }
}

TEST(AsciiConversion, CharToStringReadsAtMostSizeBytes) {
    const char unterminated[4] = {'a', 'b', '\xE9', 'd'};
    wxString out = "old";
    qelt_unicode_charToStringASCII(unterminated, 3, &out);
    EXPECT_EQ(out, wxString::FromUTF8("ab\xC3\xA9"));
    qelt_unicode_charToStringASCII(nullptr, 3, &out);
    EXPECT_TRUE(out.empty());
}

TEST(FloatCtrl, ReadsTheNumberShownWithinTheBounds) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host");
    auto* ctrl = new qeltFloatCtrl(frame, -1, wxDefaultPosition, wxDefaultSize, 0x0400, 0.0, false);
    ctrl->SetAccuracy(3);
    struct Case {
        const char* text;
        double value;
    };
    // Order matters: the unreadable texts from "abc" to "inf" expect the 2.25 that " 2,25 " left
    // behind. Readable numbers outside the bounds are clamped, -3 to 0.001 and 1e9 to 10000.
    const Case cases[] = {
        {"1.5", 1.5},   {" 2,25 ", 2.25}, {"abc", 2.25},     {"", 2.25},         {"nan", 2.25},
        {"inf", 2.25},  {"-3", 0.001},    {"1e9", 10000.0},  {"500.000", 500.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ctrl->ChangeValue(c.text);
        EXPECT_DOUBLE_EQ(ctrl->GetValue(0.001, 10000.0), c.value);
    }
    ctrl->SetValue(0.5);
    // The qualified call reads the raw text, past the control's own GetValue; three decimals turn
    // 0.5 into "0.500".
    EXPECT_EQ(ctrl->wxTextCtrl::GetValue(), "0.500");
    // The frame takes its child control with it, so ctrl is not deleted here.
    frame->Destroy();
}

}  // namespace
