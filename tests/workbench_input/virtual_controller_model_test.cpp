// What the virtual controller makes of a packet, from blocks built by hand
// with the workbench's packet layout.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include "hostside/formats/packet_layout.h"
#include "workbench/window/virtual_controller.h"
#include "workbench/window/virtual_controller_model.h"

namespace {

// Stores `value` high byte first, the packet's byte order: 1500 in four bytes becomes 00 00 05 DC.
// The block is not grown, so `at` + `width` must lie within it, and `width` must be 1 to 4 to keep
// the shift inside 32 bits.
void put(std::vector<uint8_t>& block, uint32_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) block[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// All zero means that no output flag is set, so a test switches on just what it writes.
std::vector<uint8_t> empty_block() { return std::vector<uint8_t>(kPacketHeaderSize + kPacketAreaSize, 0); }

// Picks the first row that matches both flag and kind; the pulse row is asked for with flag 0. The
// result refers into `outputs`, so callers keep that vector in a local for as long as they use the
// row.
const VirtualOutput& row(const std::vector<VirtualOutput>& outputs, uint32_t flag, VirtualOutput::Kind kind) {
    for (const VirtualOutput& out : outputs)
        if (out.flag == flag && out.kind == kind) return out;
    // A miss is a non-fatal failure and the caller goes on reading, so it gets a default row that
    // outlives the call.
    static const VirtualOutput none;
    ADD_FAILURE() << "no row for flag " << flag;
    return none;
}

using Kind = VirtualOutput::Kind;
using L = LampState;

TEST(VirtualControllerModel, LampsFollowValueAndMaskAndStayAloneWhenTheOutputIsOff) {
    std::vector<uint8_t> block = empty_block();
    const uint32_t D = kPacketHeaderSize;
    // Digital 8/2 is missing from this word and digital 32 from the controller below: the one must
    // come out inactive, the other not offered.
    put(block, D + 0, OUT_DIGITAL8_1 | OUT_DIGITAL32 | OUT_LASER1_BITS, 4);
    put(block, D + 6, 0x81, 1);        // digital 8/1 value, already ANDed with its mask
    put(block, D + 8, 0x83, 1);        // its mask: bits 7, 1, 0
    put(block, D + 7, 0xFF, 1);        // digital 8/2 is off: whatever it holds stays alone
    put(block, D + 9, 0xFF, 1);
    put(block, D + 48, 0xFFFFFFFF, 4); // digital 32 goes out unANDed
    put(block, D + 52, 0x00000001, 4);
    put(block, D + 4, 0x02, 1);        // laser port 1 level byte
    put(block, D + 258, 0x03, 1);      // and its bit mask
    const ControllerConfig controller = make_controller(0, OUT_DIGITAL8_1 | OUT_DIGITAL8_2 | OUT_LASER1_BITS);
    const auto outputs = virtual_outputs(decode_packet(block), &controller, false);

    // Lamp 0 is bit 7. Mask 0x83 picks bits 7, 1 and 0; of these 0x81 has 7 and 0 high, so bit 1
    // is cleared and the five bits outside the mask stay unchanged.
    EXPECT_EQ(row(outputs, OUT_DIGITAL8_1, Kind::lamps).lamps,
              (std::vector<L>{L::set, L::unchanged, L::unchanged, L::unchanged, L::unchanged, L::unchanged, L::cleared, L::set}));
    EXPECT_EQ(row(outputs, OUT_DIGITAL8_2, Kind::lamps).lamps, std::vector<L>(8, L::unchanged));
    EXPECT_FALSE(row(outputs, OUT_DIGITAL8_2, Kind::lamps).active);
    const VirtualOutput& d32 = row(outputs, OUT_DIGITAL32, Kind::lamps);
    // Fatal, because lamp 31 is read next. It is bit 0, the only one in the mask; the other 31
    // value bits are ones too and must not light.
    ASSERT_EQ(d32.lamps.size(), 32u);
    EXPECT_EQ(d32.lamps[31], L::set);
    EXPECT_EQ(std::count(d32.lamps.begin(), d32.lamps.end(), L::unchanged), 31);
    EXPECT_FALSE(d32.offered) << "the controller does not offer it";
    // Mask 0x03 covers bits 1 and 0, and level 0x02 has only bit 1 high: lamp 6 is set, lamp 7
    // cleared.
    EXPECT_EQ(row(outputs, OUT_LASER1_BITS, Kind::lamps).lamps[6], L::set);
    EXPECT_EQ(row(outputs, OUT_LASER1_BITS, Kind::lamps).lamps[7], L::cleared);
}

TEST(VirtualControllerModel, BarsPulseAndTextsWithoutAControllerAreAllGreyed) {
    std::vector<uint8_t> block = empty_block();
    const uint32_t D = kPacketHeaderSize;
    put(block, D + 0, OUT_ANALOG12_2 | OUT_SERIAL2, 4);
    // The second two-byte slot from data offset 34. 4095 is 0x0FFF, the top of a 12-bit range, so
    // value and maximum must agree below.
    put(block, D + 34 + 2, 4095, 2);
    put(block, 16, 1500, 4);  // the pulse word in the header
    const char text[] = "A\rB\n\x1b";
    // Five bytes, without the literal's terminator; the block is already zero behind them.
    std::copy(text, text + 5, block.begin() + D + 261);

    const auto with = virtual_outputs(decode_packet(block), nullptr, true);
    // An empty result would pass this loop, but the row() lookups after it would then fail.
    for (const VirtualOutput& out : with) EXPECT_FALSE(out.offered) << out.label;
    const VirtualOutput& bar = row(with, OUT_ANALOG12_2, Kind::bar);
    EXPECT_TRUE(bar.active);
    EXPECT_EQ(bar.value, 4095u);
    EXPECT_EQ(bar.maximum, 4095u);
    EXPECT_EQ(row(with, 0, Kind::pulse).duration_us, 1500u);
    EXPECT_EQ(row(with, OUT_SERIAL2, Kind::terminal).text, "A\rB\n\x1b");

    // The pulse word is what the allocation left unless the pulse fires.
    const auto without = virtual_outputs(decode_packet(block), nullptr, false);
    // Same block as before: the header still holds 1500, yet the row must give 0.
    EXPECT_FALSE(row(without, 0, Kind::pulse).active);
    EXPECT_EQ(row(without, 0, Kind::pulse).duration_us, 0u);
}

TEST(VirtualControllerModel, TerminalShowsControlBytesAsNamedPieces) {
    struct Case {
        const char* name;
        std::string bytes;
        // The expected text of each piece, and whether it stands for a control or high byte
        // instead of plain text.
        std::vector<std::pair<const char*, bool>> pieces;
    };
    const Case cases[] = {
        {"markers expanded by the plug-in", "\r\n", {{"CR", true}, {"LF", true}}},
        {"text around them", "AB\rC", {{"AB", false}, {"CR", true}, {"C", false}}},
        {"other control and high bytes in hex", std::string("\x1b" "x\xe9", 3), {{"1B", true}, {"x", false}, {"E9", true}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TerminalPiece> pieces = terminal_pieces(c.bytes);
        // Fatal, since the loop reads both lists at the same index.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].text, c.pieces[i].first);
            EXPECT_EQ(pieces[i].control, c.pieces[i].second);
        }
    }
}

}  // namespace

namespace {

// A long serial text wraps onto more terminal lines: its row grows, nothing is cut.
TEST(VirtualControllerDrawing, LongSerialTextMakesItsRowTallerInsteadOfBeingCut) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "terminal");
    auto* view = new VirtualController(frame);
    frame->SetClientSize(500, 400);
    const ControllerConfig controller = make_controller(0, OUT_SERIAL1);
    // Shows a packet whose only output is this text and returns the height of its row, or 0 if
    // there is none. The frame keeps its width between calls, so only the text can change the
    // height.
    auto row_height_for = [&](const std::string& text) {
        std::vector<uint8_t> block(kPacketHeaderSize + kPacketAreaSize, 0);
        block[kPacketHeaderSize + 1] = 0x40;  // OUT_SERIAL1 (bit 22, big-endian)
        std::copy(text.begin(), text.end(), block.begin() + kPacketHeaderSize + 56);
        view->show(virtual_outputs(decode_packet(block), &controller, false));
        for (size_t i = 0; i < view->outputs().size(); ++i)
            if (view->outputs()[i].flag == OUT_SERIAL1) return view->row_rect(i).height;
        return 0;
    };
    const int short_row = row_height_for("OK\r\n");
    // With the newline this is 200 bytes, data offsets 56 to 255.
    const int long_row = row_height_for(std::string(199, 'A') + "\n");
    // Without this check two missing rows would pass the next one, as 0 >= 4 * 0.
    EXPECT_GT(short_row, 0);
    EXPECT_GE(long_row, 4 * short_row) << "199 characters need several lines";
    // The view is a child of the frame and is destroyed with it.
    delete frame;
}

}  // namespace
