// The window on a 1280x800 screen: everything reachable, the panel scrolls,
// and size and sash positions come back on the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "tests/workbench_input/window_fixture.h"
#include "workbench/window/hex_view.h"
#include "workbench/window/screenshot.h"
#include "workbench/window/virtual_controller.h"
#include "workbench/window/panel_probe.h"

namespace {

const wxRect kSmallScreen(0, 0, 1280, 800);

// Set in the child run on a real 1280x800 screen (see below): the window is
// then checked as it opens, without being fitted by the test.
bool on_small_screen() { return std::getenv("VAXO_SMALL_SCREEN_RUN") != nullptr; }

bool inside_panel(wxWindow* window, wxWindow* host_window) {
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == host_window) return true;
    return false;
}

// Every button of the window but the plug-in's own, which live in the
// scrolled panel and are reached by scrolling.
void collect_buttons(wxWindow* window, wxWindow* host_window, std::vector<wxButton*>& out) {
    for (wxWindow* child : window->GetChildren()) {
        if (inside_panel(child, host_window)) continue;
        if (auto* button = dynamic_cast<wxButton*>(child)) out.push_back(button);
        collect_buttons(child, host_window, out);
    }
}

// German labels are longer: both languages must fit.
class SmallScreenTest : public WindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(SmallScreenTest, EveryButtonAndTheStatusBarAreOnScreen) {
    open(GetParam());
    frame_->new_element();
    if (on_small_screen())
        ASSERT_EQ(wxDisplay(frame_).GetGeometry(), kSmallScreen) << "not the small screen";
    else
        frame_->fit_into(kSmallScreen);
    pump_until(nullptr, 300);
    const wxRect frame = frame_->GetScreenRect();
    EXPECT_TRUE(kSmallScreen.Contains(frame)) << frame.width << "x" << frame.height << " at " << frame.x << "," << frame.y;

    std::vector<wxButton*> buttons;
    collect_buttons(frame_, frame_->host_window(), buttons);
    ASSERT_GE(buttons.size(), 5u);  // New, Duplicate, Delete, Rename, Run
    for (wxButton* button : buttons) {
        const wxRect at = button->GetScreenRect();
        EXPECT_TRUE(button->IsShownOnScreen() && kSmallScreen.Contains(at))
            << button->GetLabel() << " at " << at.x << "," << at.y << " " << at.width << "x" << at.height;
        EXPECT_GE(at.width, button->GetBestSize().x) << button->GetLabel() << " is cut";
    }
    EXPECT_TRUE(kSmallScreen.Contains(frame_->GetStatusBar()->GetScreenRect()));

    // The panel is far taller than its pane: the pane scrolls, and its bar shows.
    wxScrolledWindow* pane = frame_->panel_scroller();
    EXPECT_GT(frame_->host_window()->GetSize().y, pane->GetClientSize().y);
    EXPECT_TRUE(pane->HasScrollbar(wxVERTICAL));
    EXPECT_GE(pane->GetClientSize().x, frame_->host_window()->GetSize().x) << "the panel's width is cut";
    EXPECT_TRUE(kSmallScreen.Contains(pane->GetScreenRect()));
}

INSTANTIATE_TEST_SUITE_P(At1280x800, SmallScreenTest, testing::Values("", "de"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "en");
                         });

// The same checks on a real 1280x800 X screen of their own: this test program
// runs them again in a child under such a screen.
TEST(SmallScreen, WindowOpensOnA1280x800ScreenWithEverythingOnIt) {
    if (on_small_screen()) GTEST_SKIP() << "this is the child run";
    int status = -1;
    const std::string out =
        run_self_on_screen("1280x800x24", "VAXO_SMALL_SCREEN_RUN", "At1280x800/*:*OpensWithinItsScreen*", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 3 tests"), std::string::npos) << out;
}

TEST_F(WindowTest, SizeAndSashPositionsComeBackOnTheNextStart) {
    open();  // both windows keep their settings in the fixture's store
    frame_->SetSize(1100, 700);
    pump_until(nullptr, 200);
    auto* split = dynamic_cast<wxSplitterWindow*>(frame_->panel_scroller()->GetParent());
    ASSERT_NE(split, nullptr);
    split->SetSashPosition(420);
    pump_until(nullptr, 100);
    const int sash = split->GetSashPosition();
    delete frame_.get();
    pump_until(nullptr, 100);

    open_frame();
    pump_until(nullptr, 200);
    EXPECT_EQ(frame_->GetSize(), wxSize(1100, 700));
    split = dynamic_cast<wxSplitterWindow*>(frame_->panel_scroller()->GetParent());
    EXPECT_EQ(split->GetSashPosition(), sash);
}

TEST_F(WindowTest, OpensWithinItsScreenEvenWhenASizeFromALargerScreenWasRemembered) {
    open();
    const wxRect screen = wxDisplay(frame_).GetClientArea();
    EXPECT_TRUE(screen.Contains(frame_->GetScreenRect()));
    frame_->SetSize(screen.width + 1400, screen.height + 800);
    pump_until(nullptr, 100);
    delete frame_.get();  // remembers the oversized frame

    open_frame();
    EXPECT_TRUE(screen.Contains(frame_->GetScreenRect()))
        << frame_->GetSize().x << "x" << frame_->GetSize().y << " on " << screen.width << "x" << screen.height;
}

// The picture the README shows (docs/window.png): with VAXO_WINDOW_PNG set
// it is written there, otherwise to a scratch file that is checked and removed.
TEST_F(WindowTest, ScreenshotOfTheWindowWithTheVirtualController) {
    open();
    frame_->fit_into(wxRect(0, 0, 1440, 900));
    frame_->new_element();
    frame_->rename_element("Lamp test");
    pump_until(nullptr, 300);
    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    check(frame_, group.check);
    click_bit_to(frame_, group.buttons[0], "1");
    click_bit_to(frame_, group.buttons[3], "0");
    check(frame_, check_box(frame_, "Analogue 1 (8 Bit)"));
    type_into_enabled_value(frame_, "200");
    check(frame_, check_box(frame_, "Pulse Output"));
    wxCheckBox* serial = check_box(frame_, "Serial Interface 1");
    check(frame_, serial);
    // The serial text, typed into the text field below its box.
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : frame_->host_window()->GetChildren())
        if (auto* t = dynamic_cast<wxTextCtrl*>(child); t && t->GetPosition().y > serial->GetPosition().y)
            if (!text || t->GetPosition().y < text->GetPosition().y) text = t;
    ASSERT_NE(text, nullptr);
    click_in_view(frame_, text);
    pump_until([&] { return wxWindow::FindFocus() == text; }, 500);
    text->SelectAll();
    wxUIActionSimulator typing;
    typing.Text("MOVE X=120 Y=45[CR][LF]LASER ON[CR][LF]");
    typing.Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] {
        for (const VirtualOutput& out : frame_->virtual_controller()->outputs())
            if (out.label == "Serial Interface 1") return out.text == "MOVE X=120 Y=45\r\nLASER ON\r\n";
        return false;
    })) << "the typed text did not reach the packet";
    frame_->panel_scroller()->Scroll(0, 0);
    // The pointer goes where no tooltip opens, so none covers the panel.
    wxUIActionSimulator().MouseMove(frame_->element_list()->GetScreenRect().GetBottomRight() - wxPoint(10, 10));
    // The virtual controller gets most of the packet page, the decoded fields the rest.
    auto* split = dynamic_cast<wxSplitterWindow*>(frame_->virtual_controller()->GetParent());
    ASSERT_NE(split, nullptr);
    split->SetSashPosition(split->GetSize().y - 200);
    pump_until(nullptr, 300);
    frame_->Refresh();
    frame_->Update();
    pump_until(nullptr, 200);

    // The hex dump on the screen marks the bytes of the last edit, the
    // serial text (data offset 56 on), and none of the earlier ones.
    HexView* hex = frame_->packet_hex();
    hex->Scroll(0, (kPacketHeaderSize + 56) / HexView::kBytesPerLine - 1);
    const wxString changed = HexView::kChangedColour.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_TRUE(pump_until([&] { return painted_behind(hex, kPacketHeaderSize + 56) == changed; }));
    EXPECT_NE(painted_behind(hex, kPacketHeaderSize + 100), changed) << "past the text nothing changed";
    EXPECT_FALSE(hex->changed()[kPacketHeaderSize + 18]) << "the analogue value's mark stayed";
    pump_until(nullptr, 100);

    const char* wanted = std::getenv("VAXO_WINDOW_PNG");
    const std::string path = wanted ? wanted : scratch("window.png");
    std::string error;
    ASSERT_TRUE(save_window_picture(frame_, path, error)) << error;
    wxImage shot(wxString::FromUTF8(path));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetSize(), frame_->GetClientSize());
    if (!wanted) std::remove(path.c_str());
}

}  // namespace
