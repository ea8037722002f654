// The toolkit's own handling of a paste and of the mouse wheel, where it would
// erase what the user typed or change values the pointer only passes over.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/scrolwin.h>

#include "tests/panel_input/real_input_fixture.h"
#include "tests/panel_input/x_wheel.h"

namespace {

// A failed assertion here returns only from this helper, so the calling test still runs on to its
// own checks.
void turn_wheel(int notches) {
    ASSERT_TRUE(send_wheel_notches(notches)) << "no X display for the wheel";
    settle();
}

void put_on_clipboard(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

}  // namespace

TEST_F(RealInputTest, APasteLongerThanASerialFieldIsCutToTheCharactersThatFit) {
    HostInstance& element = build({make_controller(0, OUT_SERIAL1)});
    InstanceData& r = record(element);
    r.output_flags = OUT_SERIAL1;
    show(element);
    settle();
    wxString long_text;
    for (int k = 0; k < 30; ++k) long_text += "0123456789";  // 300 characters
    put_on_clipboard(long_text);
    wxTextCtrl* text = panel().serial_text_ctrl[0];

    // Both cases end at 200 characters: replacing the selection keeps 200 of the pasted 300, while
    // the three of "abc" leave room for 197.
    struct Case {
        const char* name;
        const char* before;
        bool select_all;
        wxString after;
    } cases[] = {
        {"over a selection of everything", "old text", true, long_text.Left(200)},
        {"at the end of a text", "abc", false, "abc" + long_text.Left(197)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting text is set in the record and shown from there, so each case begins with
        // the record and the control in step.
        std::strcpy(r.serial_text1, c.before);
        show(element);
        focus(text);
        if (c.select_all) text->SelectAll();
        else text->SetInsertionPointEnd();
        sim_.Char('v', wxMOD_CONTROL);
        settle();
        EXPECT_EQ(text->GetValue(), c.after);
        // The record is compared only after focus has left the field.
        tab_away(text);
        EXPECT_EQ(wxString(r.serial_text1), c.after);
    }
}

TEST_F(RealInputTest, TheWheelOverASpinWithoutFocusScrollsThePanelInstead) {
    // The host shows the panel in a scrolled pane, smaller than the panel.
    auto* pane = new wxScrolledWindow(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 300));
    pane->SetScrollRate(0, 10);
    frame_->SetClientSize(600, 300);
    window_->Reparent(pane);
    report({make_controller(0, OUT_ALL_DEFINED)});
    HostInstance& element = create();
    InstanceData& r = record(element);
    r.output_flags = OUT_LASER1_VALUE | OUT_LASER2_VALUE;
    r.laser_value[0] = r.laser_value[1] = 100;
    show(element);
    window_->Fit();
    // Only a virtual size higher than the pane leaves something to scroll. The view starts at the
    // top, so the wheel has to turn down to move it.
    pane->SetVirtualSize(window_->GetSize());
    pane->Scroll(0, 0);
    settle();
    wxSpinCtrl* spin = panel().laser_value_spin[0];
    // Focus goes to another control first, so that the pointer can rest on the spin while the spin
    // is unfocused.
    focus(panel().pulse_check);
    move_to(spin);

    turn_wheel(3);
    EXPECT_GT(pane->GetViewStart().y, 0) << "the pane scrolled";
    EXPECT_EQ(spin->GetValue(), 100);
    EXPECT_EQ(panel().laser_value_spin[1]->GetValue(), 100);
    EXPECT_NE(wxWindow::FindFocus(), spin);
    EXPECT_EQ(g_refresh_log.calls, 0);
    EXPECT_EQ(r.laser_value[0], 100);
    EXPECT_EQ(r.laser_value[1], 100);

    // The spin the user is in takes the wheel as steps.
    pane->Scroll(0, 0);
    focus(spin);
    move_to(spin);
    turn_wheel(-2);
    // Only a change is asserted, not its direction or size.
    EXPECT_NE(spin->GetValue(), 100);
}
