// The packet view follows every edit without Run: the bytes the edit changed
// are marked in the hex dump, a field chosen in the list marks its bytes, and
// no value is cut off. The virtual controller beside it draws the outputs.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include "tests/workbench_input/window_fixture.h"
#include "workbench/window/hex_view.h"
#include "workbench/window/panel_probe.h"
#include "workbench/window/virtual_controller.h"

namespace {

long field_row(wxListCtrl* list, const wxString& name) {
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 1) == name) return row;
    return -1;
}


const VirtualOutput* output(MainFrame* frame, const wxString& label, VirtualOutput::Kind kind) {
    for (const VirtualOutput& out : frame->virtual_controller()->outputs())
        if (out.label == label && out.kind == kind) return &out;
    return nullptr;
}

size_t output_row(MainFrame* frame, const VirtualOutput* out) {
    return static_cast<size_t>(out - frame->virtual_controller()->outputs().data());
}

// The colour that fills most of a lamp (its symbol and rim take less), as
// "#RRGGBB"; the corners outside the round lamp show the background.
wxString painted_at(VirtualController* view, const wxRect& lamp) {
    return most_painted(view, lamp, view->GetBackgroundColour());
}

TEST_F(WindowTest, AnEditShowsInThePacketAtOnceWithItsBytesMarked) {
    open();
    frame_->new_element();
    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    click_in_view(frame_, group.check);
    ASSERT_TRUE(pump_until([&] { return group.buttons[3]->IsEnabled(); }));
    click_in_view(frame_, group.buttons[3]);  // bit 4: "X" becomes "0", the mask bit is set
    ASSERT_TRUE(pump_until([&] { return group.buttons[3]->GetLabel() == "0"; }));

    HexView* hex = frame_->packet_hex();
    constexpr size_t kMaskByte = kPacketHeaderSize + 8;
    ASSERT_TRUE(pump_until([&] { return hex->changed().size() > kMaskByte && hex->changed()[kMaskByte]; }))
        << "the packet did not follow the click";
    for (size_t i = 0; i < hex->changed().size(); ++i) EXPECT_EQ(hex->changed()[i], i == kMaskByte) << "byte " << i;
    EXPECT_EQ(hex->text().Mid(hex->position_of(kMaskByte), 2), "10");
    EXPECT_EQ(hex->mark_of(kMaskByte), HexView::kChangedColour);
    EXPECT_NE(hex->mark_of(kMaskByte + 1), HexView::kChangedColour);

    // The next edit moves the mark, on the screen too: the pulse word in the header.
    check(frame_, check_box(frame_, "Pulse Output"));
    ASSERT_TRUE(pump_until([&] { return hex->changed()[17]; }));
    EXPECT_FALSE(hex->changed()[kMaskByte]);
    hex->Scroll(0, 0);
    const wxString changed = HexView::kChangedColour.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_TRUE(pump_until([&] { return painted_behind(hex, 17) == changed; }));
    EXPECT_NE(painted_behind(hex, kMaskByte), changed);

    // Choosing the field with the mouse marks both of its bytes.
    wxListCtrl* list = frame_->packet_fields();
    const long row = field_row(list, "digital8_mask");
    ASSERT_GE(row, 0);
    list->EnsureVisible(row);
    pump_until(nullptr, 100);
    wxRect item;
    ASSERT_TRUE(list->GetItemRect(row, item));
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2, item.height / 2)));
    pump_until(nullptr, 30);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return hex->mark_of(kMaskByte + 1) == HexView::kFieldColour; }))
        << "selecting the field marked nothing";
    EXPECT_EQ(hex->mark_of(kMaskByte), HexView::kFieldColour);
    EXPECT_NE(hex->mark_of(kMaskByte + 2), HexView::kFieldColour);

    // The field stays chosen, and marked, through the next edit.
    const long fields = list->GetItemCount();
    click_bit_to(frame_, group.buttons[0], "1");  // bit 7: another mask, the same fields
    ASSERT_TRUE(pump_until([&] { return hex->text().Mid(hex->position_of(kMaskByte), 2) == "90"; }));
    EXPECT_EQ(list->GetItemCount(), fields);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), row);
    EXPECT_EQ(hex->mark_of(kMaskByte), HexView::kFieldColour);

    // The value column takes the rest of the list's width, so none needs
    // scrolling sideways (a longer value shows whole on hover).
    EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2), list->GetClientSize().x);
}

TEST_F(WindowTest, VirtualControllerShowsLampsBarsPulseAndTerminalAfterKnownEdits) {
    open();
    frame_->new_element();
    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    check(frame_, group.check);
    click_bit_to(frame_, group.buttons[0], "1");  // bit 7
    click_bit_to(frame_, group.buttons[3], "0");  // bit 4
    ASSERT_EQ(group.buttons[4]->GetLabel(), "X");
    check(frame_, check_box(frame_, "Analogue 1 (8 Bit)"));
    type_into_enabled_value(frame_, "200");
    check(frame_, check_box(frame_, "Pulse Output"));
    check(frame_, check_box(frame_, "Serial Interface 1"));

    using Kind = VirtualOutput::Kind;
    ASSERT_TRUE(pump_until([&] {
        const VirtualOutput* serial = output(frame_, "Serial Interface 1", Kind::terminal);
        const VirtualOutput* bar = output(frame_, "Analogue 1 (8 Bit)", Kind::bar);
        return serial && serial->active && bar && bar->value == 200;
    })) << "the virtual controller did not follow the edits";

    const VirtualOutput* lamps = output(frame_, "Digital 1 (8 Bit)", Kind::lamps);
    ASSERT_NE(lamps, nullptr);
    using L = LampState;
    const std::vector<L> expected = {L::set, L::unchanged, L::unchanged, L::cleared,
                                     L::unchanged, L::unchanged, L::unchanged, L::unchanged};
    EXPECT_EQ(lamps->lamps, expected);
    EXPECT_TRUE(lamps->offered && lamps->active);

    const VirtualOutput* bar = output(frame_, "Analogue 1 (8 Bit)", Kind::bar);
    EXPECT_TRUE(bar->active);
    EXPECT_EQ(bar->maximum, 255u);
    const VirtualOutput* pulse = output(frame_, "Pulse Output", Kind::pulse);
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->active);
    EXPECT_EQ(pulse->duration_us, 500000u);
    EXPECT_EQ(output(frame_, "Serial Interface 1", Kind::terminal)->text, "\r\n");
    // Scanner Controller 1 lacks the second 16-bit digital output and the 10-bit ones.
    EXPECT_FALSE(output(frame_, "Digital 2 (16 Bit)", Kind::lamps)->offered);
    EXPECT_FALSE(output(frame_, "Analogue 1 (10 Bit)", Kind::bar)->offered);
    EXPECT_TRUE(output(frame_, "Digital 1 (16 Bit)", Kind::lamps)->offered);

    // And the lamps are painted so: colour by state.
    VirtualController* view = frame_->virtual_controller();
    view->Scroll(0, 0);
    view->Refresh();
    view->Update();
    pump_until(nullptr, 100);
    const size_t row = output_row(frame_, lamps);
    EXPECT_EQ(painted_at(view, view->lamp_rect(row, 0)), VirtualController::kSetColour.GetAsString(wxC2S_HTML_SYNTAX));
    EXPECT_EQ(painted_at(view, view->lamp_rect(row, 3)), VirtualController::kClearedColour.GetAsString(wxC2S_HTML_SYNTAX));
    EXPECT_EQ(painted_at(view, view->lamp_rect(row, 1)), VirtualController::kUnchangedColour.GetAsString(wxC2S_HTML_SYNTAX));
}

}  // namespace
