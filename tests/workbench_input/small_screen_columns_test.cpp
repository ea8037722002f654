// The window on a 1024x768 screen, in English and in German: every column of
// the decoded packet, the virtual controller and the hex dump readable, the
// panel shown in its full width. The same test writes the README's pictures
// (docs/window-1024-LANG.png) when VAXO_UPDATE_DOCS is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include "tests/workbench_input/window_fixture.h"
#include "workbench/window/hex_view.h"
#include "workbench/window/screenshot.h"
#include "workbench/window/virtual_controller.h"

namespace {

const wxRect kScreen(0, 0, 1024, 768);

// Set in the child run on a real 1024x768 X screen (see below).
bool on_1024_screen() { return std::getenv("VAXO_1024_SCREEN_RUN") != nullptr; }

// Fully visible: the scrolled area needs no more width than the window shows.
void expect_whole_width(wxScrolledWindow* view, const char* what) {
    EXPECT_LE(view->GetVirtualSize().x, view->GetClientSize().x) << what << " is cut on the right";
}

class Screen1024 : public WindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(Screen1024, EveryColumnIsReadable) {
    open(GetParam());
    if (on_1024_screen())
        ASSERT_EQ(wxDisplay(frame_).GetGeometry(), kScreen) << "not the 1024x768 screen";
    else
        frame_->fit_into(kScreen);
    std::string error;
    ASSERT_TRUE(frame_->open_job(std::string(VAXO_SOURCE_DIR) + "/examples/job-run.vxjob", error)) << error;
    ASSERT_TRUE(frame_->select_element(0));
    pump_until(nullptr, 400);
    EXPECT_TRUE(kScreen.Contains(frame_->GetScreenRect()));

    // The decoded packet: every column within the list's width, every heading
    // and field name whole, a value either whole or whole in the tooltip of
    // its row when the pointer rests on it.
    wxListCtrl* list = frame_->packet_fields();
    ASSERT_GT(list->GetItemCount(), 4);
    int columns_width = 0;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
        columns_width += list->GetColumnWidth(column);
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, heading);
        EXPECT_LE(list->GetTextExtent(heading.GetText()).x + 8, list->GetColumnWidth(column)) << heading.GetText();
    }
    EXPECT_LE(columns_width, list->GetClientSize().x) << "a column is cut";
    EXPECT_GE(list->GetClientSize().x, 200) << "the decoded packet has no room";
    long cut_row = -1;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        for (int column = 0; column < 2; ++column)
            EXPECT_LE(list->GetTextExtent(list->GetItemText(row, column)).x + 8, list->GetColumnWidth(column))
                << list->GetItemText(row, column);
        if (list->GetTextExtent(list->GetItemText(row, 2)).x + 8 > list->GetColumnWidth(2) && cut_row < 0) cut_row = row;
    }
    if (cut_row >= 0) {
        list->EnsureVisible(cut_row);
        pump_until(nullptr, 100);
        wxRect item;
        ASSERT_TRUE(list->GetSubItemRect(cut_row, 2, item));
        wxUIActionSimulator sim;
        sim.MouseMove(list->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2, item.height / 2)));
        pump_until(nullptr, 50);
        sim.MouseMove(list->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2 + 2, item.height / 2)));
        const wxPoint pointer = list->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2, item.height / 2));
        EXPECT_TRUE(pump_until([&] {
            wxWindow* under = wxFindWindowAtPoint(pointer);
            return under && under->GetToolTipText() == list->GetItemText(cut_row, 2);
        }))
            << "no tooltip with " << list->GetItemText(cut_row, 2) << " under: "
            << (wxFindWindowAtPoint(pointer) ? wxFindWindowAtPoint(pointer)->GetClassInfo()->GetClassName() : L"none")
            << " tip " << (wxFindWindowAtPoint(pointer) ? wxFindWindowAtPoint(pointer)->GetToolTipText() : "") << " row " << cut_row;
    }

    expect_whole_width(frame_->virtual_controller(), "the virtual controller");
    expect_whole_width(frame_->packet_hex(), "the hex dump");
    EXPECT_GE(frame_->panel_scroller()->GetClientSize().x, frame_->host_window()->GetSize().x) << "the panel is cut";

    if (std::getenv("VAXO_UPDATE_DOCS")) {
        wxUIActionSimulator().MouseMove(frame_->element_list()->GetScreenRect().GetBottomRight() - wxPoint(10, 10));
        pump_until(nullptr, 300);
        frame_->Refresh();
        frame_->Update();
        pump_until(nullptr, 200);
        const std::string lang = *GetParam() ? GetParam() : "en";
        ASSERT_TRUE(save_window_picture(frame_, std::string(VAXO_SOURCE_DIR) + "/docs/window-1024-" + lang + ".png", error))
            << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Screen1024, testing::Values("en", "de"));

// The same checks on a real 1024x768 X screen of their own: this test program
// runs them again in a child under such a screen.
TEST(Screen1024Child, EveryColumnIsReadableOnARealScreenOfThatSize) {
    if (on_1024_screen()) GTEST_SKIP() << "this is the child run";
    int status = -1;
    const std::string out = run_self_on_screen("1024x768x24", "VAXO_1024_SCREEN_RUN", "Languages/Screen1024.*", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 2 tests"), std::string::npos) << out;
}

}  // namespace
