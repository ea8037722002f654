// The job's history and what the user typed, with real keys through the X
// server: Ctrl+Z and Ctrl+Shift+Z undo and redo a panel edit with the "*"
// following, a value typed but not committed goes with whatever command
// comes next, an untouched window closes without a question, and a window
// without elements shows no panel to click.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include "tests/workbench_input/window_fixture.h"
#include "hostside/formats/image_layout.h"
#include "hostside/host/plugin_host.h"

namespace {

// Key presses go to the window that has the focus. The outcome of the wait is not reported, so a
// focus that never came shows up later as a key without effect.
void focus_list(MainFrame* frame) {
    frame->Raise();
    frame->element_list()->SetFocus();
    pump_until([&] { return wxWindow::FindFocus() == frame->element_list(); }, 500);
}

// Reads the value from the element's saved image, not from the spin, so text that is typed but not
// committed does not count. A row out of range throws from at(), and the image must contain the
// field because the result is dereferenced unchecked.
int64_t laser_value(MainFrame* frame, size_t row) {
    DecodedImage image = decode_image(frame->host().save(*frame->host().elements().at(row)));
    return find_field(image, "laser_value")->values[0];
}

bool starred(MainFrame* frame) { return frame->GetTitle().EndsWith(" *"); }

// Types `value` into the panel's one enabled spin and leaves it there: no Tab,
// no Enter. The spin first shows 5, so the typed value is new to the element
// whatever the template left.
void type_without_committing(MainFrame* frame, int value) {
    // Disabled spins are passed over. Were several enabled, the last child would win, so callers
    // enable a single value output first.
    wxSpinCtrl* spin = nullptr;
    for (wxWindow* child : frame->host_window()->GetChildren())
        if (auto* s = dynamic_cast<wxSpinCtrl*>(child); s && s->IsEnabled()) spin = s;
    ASSERT_NE(spin, nullptr);
    spin->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == spin; }, 500));
    spin->SetValue(5);
    // Selecting the whole text makes the typed digits replace the 5. Otherwise 71 would be added
    // to it and give something like 571 or 715.
    spin->SetSelection(-1, -1);
    wxUIActionSimulator().Text(std::to_string(value).c_str());
    pump_until(nullptr, 100);
}

TEST_F(WindowTest, KeysUndoAndRedoAPanelEditAndTheStarFollowsTheHistory) {
    open();
    frame_->new_job();
    EXPECT_FALSE(starred(frame_)) << "an untouched window is not unsaved";
    std::string error;
    // Saving sets the state that counts as clean; the undo below must lead back to exactly this
    // point for the star to go.
    ASSERT_TRUE(frame_->save_job(scratch("undo.vxjob"), error)) << error;
    wxCheckBox* box = check_box(frame_, "Digital 1 (8 Bit)");
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->GetValue());
    check(frame_, box);
    ASSERT_TRUE(pump_until([&] { return starred(frame_); })) << "the edit did not mark the job";
    // The list marks a changed element in front of its name, while the title carries its star at
    // the end.
    EXPECT_TRUE(frame_->element_list()->GetString(0).StartsWith("* "));

    focus_list(frame_);
    simulate_key('z', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return !starred(frame_); })) << "Ctrl+Z did not bring back the saved state";
    EXPECT_FALSE(box->GetValue()) << "the panel shows the element as it is again";
    EXPECT_FALSE(frame_->element_list()->GetString(0).StartsWith("* "));
    show_tab(frame_, "Saved image");  // written when it comes into view, then with every change
    EXPECT_EQ(frame_->image_view()->GetValue().Find("OUT_DIGITAL8_1"), wxNOT_FOUND);

    simulate_key('z', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return starred(frame_); })) << "Ctrl+Shift+Z did not redo";
    EXPECT_TRUE(box->GetValue());
    EXPECT_NE(frame_->image_view()->GetValue().Find("OUT_DIGITAL8_1"), wxNOT_FOUND);
    std::remove(scratch("undo.vxjob").c_str());
}

TEST_F(WindowTest, AValueTypedWithoutTabGoesWithTheCommandThatFollows) {
    // `arrived` is polled until the command has acted; `check` then reads the element that should
    // hold the typed value. For Ctrl+D that is the copy in row 1, which has the value only if it
    // was stored before duplicating. For Ctrl+N it is row 0, the element that was being edited.
    struct Case {
        const char* what;
        int key;
        std::function<bool(MainFrame*)> arrived;
        std::function<void(MainFrame*, int)> check;
        int typed;  // one of its own: a new element starts with the value typed last
    };
    const std::vector<Case> cases = {
        {"Ctrl+D duplicates with it", 'd', [](MainFrame* f) { return f->host().elements().size() == 2; },
         [](MainFrame* f, int typed) { EXPECT_EQ(laser_value(f, 1), typed); }, 71},
        {"Ctrl+N keeps it in the element it was typed for", 'n',
         [](MainFrame* f) { return f->host().elements().size() == 2; },
         [](MainFrame* f, int typed) { EXPECT_EQ(laser_value(f, 0), typed); }, 72},
        {"Ctrl+Q asks to save it", 'q', [this](MainFrame*) { return !save_questions.empty(); },
         [](MainFrame* f, int typed) { EXPECT_EQ(laser_value(f, 0), typed); }, 73},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // frame_ turns null when its window is destroyed, as happens at the end of each round, so
        // later rounds need a new window.
        if (!frame_) open_frame();
        frame_->new_job();
        check(frame_, check_box(frame_, "Laserport 1 (8 Bit)"));
        std::string error;
        // With the job saved, nothing is unsaved before or after the typing. The unsaved state
        // found at the end can then only come from the command that followed.
        ASSERT_TRUE(frame_->save_job(scratch("typed.vxjob"), error)) << error;
        ASSERT_FALSE(frame_->has_unsaved_changes());

        type_without_committing(frame_, c.typed);
        ASSERT_FALSE(frame_->has_unsaved_changes()) << "typing alone already stored the value";

        save_questions.clear();
        // Cancel keeps the window open after Ctrl+Q, so its element can still be read.
        save_answers = {SaveChoice::cancel};
        simulate_key(c.key, wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return c.arrived(frame_); })) << "the command did not act";
        // For Ctrl+Q the wait ends as soon as the question is recorded; this gives the command
        // time to act on the answer too.
        pump_until(nullptr, 50);
        c.check(frame_, c.typed);
        EXPECT_TRUE(frame_->has_unsaved_changes());
        // Deleting the window directly goes round Close and its question about the changes made in
        // this round.
        delete frame_.get();
    }
    std::remove(scratch("typed.vxjob").c_str());
}

TEST_F(WindowTest, AClickOnARowShowsItsElementAndWhatWasTypedStaysWithTheElementBefore) {
    open();
    frame_->new_job();
    check(frame_, check_box(frame_, "Laserport 1 (8 Bit)"));
    frame_->new_element();
    // Adding an element moved on to row 1; the value has to be typed into row 0 for the click to
    // leave it.
    ASSERT_TRUE(frame_->select_element(0));
    type_without_committing(frame_, 74);

    ElementList* list = frame_->element_list();
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(1, row));
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(row.GetPosition() + row.GetSize() / 2));
    pump_until(nullptr, 20);
    sim.MouseClick();
    // Waits for the row the panel shows, which is more than the list's own selection moving.
    ASSERT_TRUE(pump_until([&] { return frame_->job().shown_row() == 1; })) << "the click did not show the row";
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(laser_value(frame_, 0), 74);
    // Row 1 was created before 74 was typed, so it can hold that value only if the commit went to
    // the wrong element.
    EXPECT_NE(laser_value(frame_, 1), 74);
}

TEST_F(WindowTest, AnUntouchedWindowQuitsWithoutAQuestionAndNewJobAsksFirst) {
    open();
    frame_->new_job();
    // The second element makes the job unsaved and the outcome countable: Cancel leaves two
    // elements, Discard leads to a new job with one.
    frame_->new_element();
    focus_list(frame_);
    save_answers = {SaveChoice::cancel};
    simulate_key('n', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return !save_questions.empty(); })) << "New job dropped the changes unasked";
    EXPECT_EQ(save_questions[0], "New job");
    pump_until(nullptr, 50);
    EXPECT_EQ(frame_->host().elements().size(), 2u) << "Cancel went on";

    save_answers = {SaveChoice::discard};
    simulate_key('n', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return frame_->host().elements().size() == 1; }));
    EXPECT_FALSE(starred(frame_));

    // Drops the questions from both New job rounds, so that the empty list at the end speaks for
    // Ctrl+Q alone.
    save_questions.clear();
    simulate_key('q', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return !frame_; })) << "the untouched window stayed";
    EXPECT_TRUE(save_questions.empty());
}

TEST_F(WindowTest, WithoutAnElementThePanelIsNotThereToClick) {
    open();
    frame_->new_job();
    EXPECT_TRUE(frame_->host_window()->IsShown());
    // new_job starts with one element, so this delete leaves none.
    ASSERT_TRUE(frame_->delete_element());
    EXPECT_FALSE(frame_->host_window()->IsShown());
    ASSERT_TRUE(frame_->undo());
    EXPECT_TRUE(frame_->host_window()->IsShown());
}

}  // namespace
