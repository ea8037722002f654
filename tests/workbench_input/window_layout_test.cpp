// The window on a 1280x800 screen: everything reachable, the panel scrolls,
// and size and sash positions come back on the next start.
#include <gtest/gtest.h>

#include <cstdlib>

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

#include "window_fixture.h"
#include "workbench/window/screenshot.h"
#include "workbench/window/virtual_controller.h"
#include "workbench/window/panel_probe.h"

namespace {

const wxRect kSmallScreen(0, 0, 1280, 800);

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

TEST_F(WindowTest, AtTwelveEightyByEightHundredEveryButtonAndTheStatusBarAreOnScreen) {
    open();
    frame_->new_element();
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

TEST_F(WindowTest, RememberedSizeLargerThanTheScreenIsCutToIt) {
    open();
    frame_->SetSize(3000, 2000);
    frame_->fit_into(kSmallScreen);
    EXPECT_TRUE(kSmallScreen.Contains(frame_->GetScreenRect()));
}

// With VAXO_WINDOW_PNG set, also writes the picture the README shows.
TEST_F(WindowTest, ScreenshotOfTheWindowWithTheVirtualController) {
    open();
    frame_->fit_into(kSmallScreen);
    frame_->new_element();
    pump_until(nullptr, 300);
    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    simulate_click(group.check);
    ASSERT_TRUE(pump_until([&] { return group.buttons[3]->IsEnabled(); }));
    simulate_click(group.buttons[3]);
    ASSERT_TRUE(pump_until([&] { return group.buttons[3]->GetLabel() == "0"; }));
    simulate_click(group.buttons[0]);
    ASSERT_TRUE(pump_until([&] { return group.buttons[0]->GetLabel() == "0"; }));
    simulate_click(group.buttons[0]);
    ASSERT_TRUE(pump_until([&] { return group.buttons[0]->GetLabel() == "1"; }));
    pump_until(nullptr, 300);
    frame_->Refresh();
    frame_->Update();
    pump_until(nullptr, 200);
    const char* wanted = std::getenv("VAXO_WINDOW_PNG");
    const std::string path = wanted ? wanted : scratch("window.png");
    std::string error;
    ASSERT_TRUE(save_window_png(frame_, path, error)) << error;
    wxImage shot(wxString::FromUTF8(path));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetWidth(), frame_->GetClientSize().x);
    if (!wanted) std::remove(path.c_str());
}

}  // namespace
