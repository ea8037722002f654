// The "Job run" tab with real input: it follows an edit in the panel at once,
// and a click on a column selects that column's element.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include "tests/support/run_example_job.h"
#include "tests/workbench_input/window_fixture.h"
#include "hostside/run/run_report.h"
#include "workbench/window/job_run_view.h"
#include "workbench/window/panel_probe.h"

namespace {

constexpr int kDigital8 = 16;  // kRunPorts row of DIGITAL8_1

// What the screen shows of `area` of the view.
wxImage on_screen(wxWindow* view, const wxRect& area) {
    // Refresh only marks the view dirty; Update paints it at once, and the short pump lets that
    // reach the screen. Without these steps the Blit below could copy the pixels of an earlier
    // state.
    view->Refresh();
    view->Update();
    pump_until(nullptr, 50);
    wxBitmap bitmap(area.width, area.height, 24);
    {
        wxClientDC screen(view);
        wxMemoryDC copy(bitmap);
        copy.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    // Both device contexts are gone by now. The bitmap has to be released by the memory context
    // before its pixels are read.
    return bitmap.ConvertToImage();
}

// The size check comes first because std::equal reads as many bytes from b as a has, three per
// pixel. For images of different sizes the && stops before that read could run past the end of b.
bool same_pixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

class JobRunTab : public WindowTest {
protected:
    void open_example() {
        open();
        // The job goes through a file, so saving and loading are part of the set-up. A failed
        // ASSERT here leaves this helper, not the test that called it.
        std::string error;
        const std::string path = scratch("example.vxjob");
        ASSERT_TRUE(save_job(path, run_example_job(), error)) << error;
        ASSERT_TRUE(frame_->open_job(path, error)) << error;
        show_tab(frame_, "Job run");
    }
};

TEST_F(JobRunTab, ABitClickInThePanelChangesTheLastColumn) {
    open_example();
    JobRunView* view = frame_->job_run_view();
    ASSERT_EQ(view->run().size(), 5u);
    ASSERT_TRUE(frame_->select_element(4));
    // The text has the highest bit first: character 0 is bit 7 and character 3 is bit 4. Clearing
    // bit 4 therefore turns "1xxx0101" into "1xx00101", which is what the wait below looks for.
    EXPECT_EQ(port_state_text(kDigital8, view->run().state(0, kDigital8, 4)), "1xxx0101");
    const wxRect last = view->column_rect(4);
    ASSERT_FALSE(last.IsEmpty()) << "the last column is off the screen";
    const wxImage before = on_screen(view, last);

    BitGroupView group;
    ASSERT_TRUE(find_bit_group(frame_->host_window(), "Digital 1 (8 Bit)", group));
    click_bit_to(frame_, group.buttons[3], "0");  // bit 4 of the last element: now cleared
    ASSERT_TRUE(pump_until([&] {
        return port_state_text(kDigital8, view->run().state(0, kDigital8, 4)) == "1xx00101";
    })) << port_state_text(kDigital8, view->run().state(0, kDigital8, 4));
    // The steps before keep what they had.
    EXPECT_EQ(port_state_text(kDigital8, view->run().state(0, kDigital8, 3)), "xxxx0101");
    EXPECT_TRUE(view->run().drives_bit(0, kDigital8, 4));
    EXPECT_FALSE(same_pixels(before, on_screen(view, last))) << "the column was not redrawn";
}

TEST_F(JobRunTab, ClickingAColumnSelectsItsElementAndMarksIt) {
    open_example();
    JobRunView* view = frame_->job_run_view();
    ASSERT_TRUE(frame_->select_element(0));
    // Taken while element 0 is selected, so that column 1 is seen without its mark; the last check
    // compares the same column against this picture.
    const wxImage unmarked = on_screen(view, view->column_rect(1));

    const wxRect column = view->column_rect(1);
    ASSERT_FALSE(column.IsEmpty());
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, the column rectangle in those of the view. The
    // pump lets the move arrive before the button is pressed.
    sim.MouseMove(view->ClientToScreen(wxPoint(column.x + column.width / 2, column.y + 60)));
    pump_until(nullptr, 30);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return frame_->element_list()->GetSelection() == 1; }))
        << "the click did not select the element";
    EXPECT_EQ(frame_->host().selected()->name, "Low nibble");
    EXPECT_EQ(view->selected(), 1);
    EXPECT_FALSE(same_pixels(unmarked, on_screen(view, view->column_rect(1)))) << "the column is not marked";
}

TEST_F(JobRunTab, DeletingAndUndoingKeepTheRunInStepWithTheJob) {
    open_example();
    // This reference is kept across the delete and the undo, so the reads through it count on the
    // view updating one JobRun in place.
    const JobRun& run = frame_->job_run_view()->run();
    constexpr int kLaser1 = 0;
    ASSERT_TRUE(frame_->select_element(2));
    // While another tab is in front the run waits; it is right once asked for.
    frame_->notebook()->SetSelection(0);
    ASSERT_TRUE(frame_->delete_element());
    // Asked through run() while the tab is still hidden: five steps less the deleted one.
    ASSERT_EQ(frame_->job_run_view()->run().size(), 4u);
    show_tab(frame_, "Job run");
    // Step 2, "Laser bit 7 off", is the one deleted. Without it bit 7 stays set and the last step,
    // now number 3, ends at 165; after the undo the last step is number 4 again and shows 165 -
    // 128 = 37.
    EXPECT_EQ(port_state_text(kLaser1, run.state(0, kLaser1, 3)), "165");
    EXPECT_EQ(run.step(2).name, "Level on B");
    ASSERT_TRUE(frame_->undo());
    ASSERT_EQ(run.size(), 5u);
    EXPECT_EQ(port_state_text(kLaser1, run.state(0, kLaser1, 4)), "37");
    EXPECT_EQ(run.step(2).name, "Laser bit 7 off");
}

// The README's picture of the tab: written to docs/ when VAXO_UPDATE_DOCS is set.
TEST_F(JobRunTab, TheReadmesPictureShowsTheExampleJob) {
    open_example();
    ASSERT_TRUE(frame_->select_element(2));
    JobRunView* view = frame_->job_run_view();
    const TimelineMetrics metrics;
    const wxSize used(metrics.label_width + 5 * metrics.column_width + 8, metrics.header_height + 12 * metrics.row_height);
    // The picture is copied from the client area, so the view must be at least as large as the
    // five columns and twelve rows wanted, or the copy would reach beyond it.
    ASSERT_GE(view->GetClientSize().x, used.x);
    ASSERT_GE(view->GetClientSize().y, used.y);
    const wxImage picture = on_screen(view, wxRect(wxPoint(0, 0), used));
    const std::string path = std::getenv("VAXO_UPDATE_DOCS") ? std::string(VAXO_SOURCE_DIR) + "/docs/job-run-tab.png"
                                                             : scratch("job-run-tab.png");
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
    // Reading the file back shows that it decodes as an image and kept its size.
    EXPECT_EQ(wxImage(wxString::FromUTF8(path)).GetSize(), used);
}

TEST_F(JobRunTab, ThePictureOfTheTabIsExportedFromTheFileMenu) {
    open_example();
    ASSERT_TRUE(frame_->select_element(2));
    // The answer must be queued before the event is processed, because the handler asks for the
    // file name.
    file_answers.push_back(wxString::FromUTF8(scratch("run.svg")));
    // The labels pass through _() so that they match the menu in whatever language it is shown. An
    // unknown label gives wxNOT_FOUND as the id, which the next line catches.
    wxCommandEvent export_event(wxEVT_MENU, frame_->GetMenuBar()->FindMenuItem(_("&File"), _("E&xport job run picture...")));
    ASSERT_NE(export_event.GetId(), wxNOT_FOUND);
    frame_->ProcessWindowEvent(export_event);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    const std::string svg = slurp(scratch("run.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Laser bit 7"), std::string::npos);
}

}  // namespace
