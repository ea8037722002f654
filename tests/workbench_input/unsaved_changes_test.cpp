// Unsaved changes are never dropped without a word: closing, Ctrl+Q, opening
// a job and loading a controller set ask Save / Discard / Cancel first. The
// keys go through the X server; the window's dialogs answer from a script.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <wx/listbox.h>

#include "tests/workbench_input/window_fixture.h"
#include "hostside/formats/controller_set.h"
#include "hostside/host/plugin_host.h"

namespace {

// Gives the frame the keyboard, so accelerators reach it.
void focus(MainFrame* frame) {
    frame->Raise();
    frame->element_list()->SetFocus();
    // Waits at most 500 ms and does not report a failure; the key pressed next would then simply
    // have no effect.
    pump_until([&] { return wxWindow::FindFocus() == frame->element_list(); }, 500);
}

TEST_F(WindowTest, QuitWithUnsavedChangesAsksAndCancelKeepsTheWindow) {
    open();
    frame_->new_element();
    ASSERT_TRUE(frame_->has_unsaved_changes());
    EXPECT_TRUE(frame_->GetTitle().EndsWith(" *"));
    focus(frame_);
    // No answer is queued in this test, and the checks below expect that to count as Cancel.
    simulate_key('q', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return !save_questions.empty(); })) << "Ctrl+Q asked nothing";
    // Gives a wrongly accepted close the time to destroy the window; checked at once, frame_ could
    // still be set.
    pump_until(nullptr, 100);
    ASSERT_TRUE(frame_) << "Cancel closed the window anyway";
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_EQ(frame_->element_list()->GetCount(), 1u);
}

TEST_F(WindowTest, CloseAnswersDiscardAndSaveBothEndTheWindowAndSaveWritesTheJob) {
    struct Case {
        SaveChoice answer;
        bool job_written;
    };
    open();
    // Both answers end the window, so the second round has to open a new one.
    for (const Case& c : {Case{SaveChoice::discard, false}, Case{SaveChoice::save, true}}) {
        SCOPED_TRACE(c.job_written ? "save" : "discard");
        if (!frame_) open_frame();
        save_questions.clear();
        frame_->new_element();
        const std::string job = scratch(c.job_written ? "saved.vxjob" : "discarded.vxjob");
        save_answers = {c.answer};
        // Queued in both rounds but wanted only for Save. After Discard the file must not exist,
        // which the ifstream check below tells.
        file_answers = {wxString::FromUTF8(job)};  // the job has no file yet: Save asks for one
        frame_->Close();
        // Close does not delete a top-level window on the spot; wxWidgets does that later from the
        // event loop, so the test waits for frame_ to become null.
        ASSERT_TRUE(pump_until([&] { return !frame_; })) << "the window stayed";
        EXPECT_EQ(save_questions.size(), 1u);
        EXPECT_EQ(std::ifstream(job).good(), c.job_written);
        std::remove(job.c_str());
    }
}

// A job's file name is bytes: one that is not UTF-8 (taken from the command
// line) is saved to again by Ctrl+S without a question, and shows, escaped,
// in the title and in an error about it.
TEST_F(WindowTest, AJobNamedInAnotherEncodingIsSavedThereAndShowsItsName) {
    open();
    frame_->new_element();
    // The bytes ff and fe never occur in UTF-8. The space after \xfe also ends the escape, which
    // would otherwise take in the hex digits "caf".
    const std::string job = scratch("\xff\xfe caf\xe9.vxjob");
    std::string error;
    ASSERT_TRUE(frame_->save_job(job, error)) << error;
    // Bytes that cannot be shown appear as octal escapes: ff is 377, fe is 376 and e9 is 351.
    EXPECT_TRUE(frame_->GetTitle().EndsWith("\\377\\376 caf\\351.vxjob")) << frame_->GetTitle();
    frame_->new_element();
    focus(frame_);
    simulate_key('s', wxMOD_CONTROL);
    // Either outcome ends the wait, so a wrongly asked question is reported by the next line
    // instead of by a timeout.
    ASSERT_TRUE(pump_until([&] { return !frame_->has_unsaved_changes() || !file_questions.empty(); }));
    EXPECT_TRUE(file_questions.empty()) << "Ctrl+S asked for a file the job has";
    EXPECT_NE(slurp(job).find("elements=2"), std::string::npos);

    ::chmod(job.c_str(), 0444);
    // Another edit makes the job unsaved again, so Ctrl+S has something to write to the file that
    // is now read-only.
    frame_->new_element();
    simulate_key('s', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return !errors.empty(); })) << "a failed save said nothing";
    EXPECT_NE(errors[0].Find("caf\\351.vxjob: is read-only"), wxNOT_FOUND) << errors[0];
    std::remove(job.c_str());
}

TEST_F(WindowTest, NothingUnsavedClosesWithoutAQuestion) {
    open();
    frame_->Close();
    ASSERT_TRUE(pump_until([&] { return !frame_; }));
    EXPECT_TRUE(save_questions.empty());
}

TEST_F(WindowTest, OpeningAJobOrLoadingControllersAsksFirstAndCancelChangesNothing) {
    open();
    std::string error;
    const std::string job = scratch("other.vxjob");
    const std::string controllers = scratch("controllers.ini");
    ASSERT_TRUE(save_job(job, Job{builtin_controllers(), {}}, error)) << error;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded. Its one section gives the single controller with index 4 that the last checks
    // expect.
    std::ofstream(controllers) << "[Only]\nindex = 4\noutputs = OUT_DIGITAL8_1\n";
    struct Case {
        int key;
        const char* question;
        std::string file;
    };
    // The job brings the built-in controllers with it, so the set is loaded second; in the other
    // order the job would replace it before the final checks.
    for (const Case& c : {Case{'o', "Open job", job}, Case{'l', "Load controllers", controllers}}) {
        SCOPED_TRACE(c.question);
        // Each round needs a fresh change, or there would be nothing to ask about.
        frame_->new_element();
        const size_t elements = frame_->element_list()->GetCount();

        save_questions.clear();
        file_questions.clear();
        save_answers = {SaveChoice::cancel};
        focus(frame_);
        simulate_key(c.key, wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return !save_questions.empty(); })) << "nothing was asked";
        pump_until(nullptr, 50);
        EXPECT_EQ(save_questions[0], c.question);
        EXPECT_TRUE(file_questions.empty()) << "Cancel went on to the file dialog";
        EXPECT_EQ(frame_->element_list()->GetCount(), elements);

        save_answers = {SaveChoice::discard};
        file_answers = {wxString::FromUTF8(c.file)};
        simulate_key(c.key, wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return !file_questions.empty(); })) << "Discard did not go on";
        // The file question is recorded before the loading is done; the pump lets it finish, so
        // that an error would be in the list by the next line.
        pump_until(nullptr, 100);
        // The message is evaluated only when the check fails, so errors[0] is not read from an
        // empty list.
        EXPECT_TRUE(errors.empty()) << errors[0];
    }
    EXPECT_EQ(frame_->host().controllers().size(), 1u) << "the controller set was not loaded";
    EXPECT_EQ(frame_->host().controllers()[0].config.controller_index, 4);
    std::remove(job.c_str());
    std::remove(controllers.c_str());
}

}  // namespace
