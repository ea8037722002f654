// The job model on the real plug-in, without a display: what marks the job
// and its elements changed, what saving writes, undo and redo of every kind
// of change, controller reloads, and refusals that leave the job as it was.
// A panel edit is what the host sees of one: the element's record changes,
// then its refresh callback comes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "tests/workbench/workbench_fixture.h"
#include <vaxo/output_flags.h>
#include "hostside/formats/input_file.h"
#include "hostside/formats/job_file.h"
#include "hostside/job/job_model.h"
#include <vaxo/qeltwx.h>

namespace {

// The plug-in's create, refusing the Nth call from when it is armed.
VaxoCreateInstanceFn g_real_create = nullptr;
// Counts down to the refusal: 2 lets one create through and refuses the next. It then rests at 0,
// where creates pass again, so one arming gives one refusal.
int g_refuse_in = 0;
// A plain function, because the export table holds function pointers; the state it needs is
// therefore global and is reset by each fixture.
int32_t refusing_create(HostInstance* instance) noexcept {
    if (g_refuse_in > 0 && --g_refuse_in == 0) return 11;
    return g_real_create(instance);
}

// Gives each test a model holding one element, "Element 1", on a host that creates elements
// through refusing_create. The helpers act as the panel would or turn the job into text, so that
// whole jobs can be compared as strings.
class JobModelTest : public testing::Test {
protected:
    JobModelTest() : library_(default_plugin_path()) {
        exports_ = library_.exports();
        // Read the real function before its slot is overwritten below; the other way round
        // refusing_create would call itself without end. The slot is changed before the host is
        // built, so the host sees the replacement from its first create.
        g_real_create = exports_.create_instance;
        g_refuse_in = 0;
        exports_.create_instance = &refusing_create;
        host_ = std::make_unique<PluginHost>(exports_, &translator_);
        host_->report_controllers(builtin_controllers());
        model_ = std::make_unique<JobModel>(*host_);
        std::string error;
        EXPECT_TRUE(model_->start_new("Element 1", error)) << error;
    }
    ~JobModelTest() override {
        // The model was built on the host, and the host on the plug-in's functions and the
        // translator, so they go in this order while library_ is still loaded.
        model_.reset();
        host_.reset();
    }

    // What the panel does on a user's edit of the shown element.
    void panel_edit(const Bytes& image) {
        // Needs a shown element, since the pointer is dereferenced unchecked.
        Element& shown = *model_->shown();
        exports_.set_loaded_data(&shown.host, static_cast<uint32_t>(image.size()), image.data());
        // The call above goes straight to the plug-in, past host and model, so this refresh is
        // what tells them that the record may differ.
        host_->on_refresh(shown);
    }
    std::string text() const { return job_text(model_->job()); }
    bool any_element_marked() const {
        for (size_t row = 0; row < model_->elements().size(); ++row)
            if (model_->element_changed(row)) return true;
        return false;
    }
    void save(const std::string& path) {
        std::string error;
        ASSERT_TRUE(model_->save(path, error)) << error;
    }

    ScratchDir dir_;
    LoadedPlugin library_;
    VaxoExports exports_;
    qeltTranslator translator_;
    std::unique_ptr<PluginHost> host_;
    std::unique_ptr<JobModel> model_;
};

const Bytes kLaserImage = make_image(7, {{"output_flags", 0, OUT_LASER1_VALUE}, {"laser_value", 0, 0xA5}});
// Neither the count nor the index should pass by accident: the file leaves one controller, in row
// 0, but with index 4.
const char kOneController[] = "[Only]\nindex = 4\noutputs = OUT_DIGITAL8_1\n";

TEST_F(JobModelTest, AnUntouchedJobIsUnchangedAndARefreshWithoutAnEditChangesNothing) {
    EXPECT_FALSE(model_->changed());
    EXPECT_FALSE(any_element_marked());
    model_->show(0);
    host_->on_refresh(*model_->shown());  // e.g. Tab out of an unchanged field
    EXPECT_FALSE(model_->changed());
    EXPECT_FALSE(model_->can_undo());
}

TEST_F(JobModelTest, EveryKindOfChangeMarksTheJobAndUndoingItBringsBackTheSavedState) {
    const std::string image_file = dir_.write("old laser.vxel", make_image(3, {{"laser_value", 0, 7}}));
    const std::string controllers = dir_.write("one.ini", std::string(kOneController));
    // Each case starts from the same saved job, because the loop below ends every round with an
    // undo.
    struct Case {
        const char* what;
        std::function<bool(JobModel&, std::string&)> change;
        long marked_row;  // -1: the change leaves no element to mark
    };
    // New, duplicate and import add a second element, so row 1 is marked and row 0 stays as saved.
    // The panel edit returns nothing itself; the comma expression supplies the true that the loop
    // asserts.
    const std::vector<Case> cases = {
        {"new", [](JobModel& m, std::string& e) { return m.new_element("Element 2", e) != nullptr; }, 1},
        {"duplicate", [](JobModel& m, std::string& e) { return m.duplicate_shown("copy", e) != nullptr; }, 1},
        {"import", [&](JobModel& m, std::string& e) { return m.import_image(image_file, e) != nullptr; }, 1},
        {"rename", [](JobModel& m, std::string& e) { return m.rename_shown("renamed", e); }, 0},
        {"delete", [](JobModel& m, std::string& e) { return m.delete_shown(e); }, -1},
        {"panel edit", [&](JobModel&, std::string&) { return panel_edit(kLaserImage), true; }, 0},
        {"controllers", [&](JobModel& m, std::string& e) { return m.load_controllers(controllers, e); }, 0},
    };
    const std::string job = dir_.file("job.vxjob");
    save(job);
    const std::string saved = text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(c.change(*model_, error)) << error;
        const std::string changed = text();
        // Guards the rest of the round: if the change did nothing, the comparisons after undo
        // would hold without proving anything.
        EXPECT_NE(changed, saved);
        EXPECT_TRUE(model_->changed());
        // With marked_row at -1 the comparison is false for any row, so no remaining element may
        // be marked.
        for (size_t row = 0; row < model_->elements().size(); ++row)
            EXPECT_EQ(model_->element_changed(row), static_cast<long>(row) == c.marked_row) << "row " << row;

        ASSERT_TRUE(model_->undo());
        EXPECT_EQ(text(), saved);
        EXPECT_FALSE(model_->changed()) << "back at the saved state";
        EXPECT_FALSE(any_element_marked());
        ASSERT_TRUE(model_->redo());
        EXPECT_EQ(text(), changed);
        EXPECT_TRUE(model_->changed());
        // Leaves the job at the saved state for the next case, whose change then starts a new
        // branch after it.
        ASSERT_TRUE(model_->undo());
        EXPECT_EQ(model_->path(), job);
    }
    // The loop calls no save, so the file must still hold the text taken right after the one save
    // above.
    const Bytes written = read_file(job);
    EXPECT_EQ(std::string(written.begin(), written.end()), saved) << "the file is what was saved";
}

// Records the job's text and shown row after every step, then walks back to the start and forward
// to the end, comparing with the records. states[i] is the job after i steps, so six steps give
// entries 0 to 6.
TEST_F(JobModelTest, UndoAndRedoWalkTheWholeHistoryAndOnlyTheSavedStepIsUnchanged) {
    std::string error;
    std::vector<std::string> states = {text()};
    std::vector<long> shown = {model_->shown_row()};
    // The assertions sit in lambdas, where a failing ASSERT returns from that lambda only; the
    // test itself carries on with the next step.
    const std::vector<std::function<void()>> steps = {
        [&] { panel_edit(kLaserImage); },
        [&] { ASSERT_TRUE(model_->duplicate_shown("copy", error)); },
        [&] { ASSERT_TRUE(model_->rename_shown("second", error)); },
        [&] { ASSERT_TRUE(model_->show(0)); panel_edit(make_image(7, {{"controller_index", 0, 2}})); },
        [&] { ASSERT_TRUE(model_->delete_shown(error)); },
        [&] { ASSERT_TRUE(model_->new_element("third", error)); },
    };
    const size_t saved_at = 3;
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        // Step index 2, the rename, completes step 3, so the save falls between it and the
        // following panel edit, and states[3] is the saved text.
        if (i + 1 == saved_at) save(dir_.file("job.vxjob"));
        states.push_back(text());
        shown.push_back(model_->shown_row());
    }
    // Starts at 6 and compares with the entry before, so the first undo must give states[5] and
    // the last states[0]. Only the undo that arrives at 3 may report an unchanged job.
    for (size_t at = states.size() - 1; at > 0; --at) {
        ASSERT_TRUE(model_->undo()) << "undo to " << at - 1;
        EXPECT_EQ(text(), states[at - 1]) << "undone to " << at - 1;
        EXPECT_EQ(model_->changed(), at - 1 != saved_at) << at - 1;
    }
    EXPECT_FALSE(model_->undo());
    for (size_t at = 1; at < states.size(); ++at) {
        ASSERT_TRUE(model_->redo());
        EXPECT_EQ(text(), states[at]) << "redone to " << at;
        // The shown row is compared on the way forward only; redo must select what was selected
        // after the original step.
        EXPECT_EQ(model_->shown_row(), shown[at]) << at;
    }
    EXPECT_FALSE(model_->redo());

    // A new step before the saved state: the saved state is out of reach.
    while (model_->can_undo()) model_->undo();
    // All six steps are undone here, so this rename replaces them as the redo branch, and the
    // saved step 3 goes with them.
    ASSERT_TRUE(model_->rename_shown("another way", error));
    ASSERT_TRUE(model_->undo());
    // Being back at the start is no match for the file, which holds the job after three steps; the
    // redone rename below is none either.
    EXPECT_TRUE(model_->changed());
    ASSERT_TRUE(model_->redo());
    EXPECT_TRUE(model_->changed());
}

TEST_F(JobModelTest, SavingWritesTheJobAndOpeningItGivesItBack) {
    std::string error;
    panel_edit(kLaserImage);
    // The semicolon and quotes are there so that the round trip also covers punctuation a text
    // format could misread.
    ASSERT_TRUE(model_->duplicate_shown("copy ; with \"quotes\"", error));
    const std::string saved = text();
    const std::string job = dir_.file("job.vxjob");
    save(job);
    EXPECT_EQ(model_->path(), job);
    EXPECT_FALSE(model_->changed());
    EXPECT_FALSE(any_element_marked());
    // Reads the file without the model first, so a wrong file shows up separately from a wrong
    // open.
    Job read;
    ASSERT_TRUE(load_job(job, read, error)) << error;
    EXPECT_EQ(job_text(read), saved);

    // An unsaved change makes the reopening mean something: the text can only match again if open
    // replaces the job.
    ASSERT_TRUE(model_->rename_shown("changed after saving", error));
    ASSERT_TRUE(model_->open(job, error)) << error;
    EXPECT_EQ(text(), saved);
    EXPECT_EQ(model_->path(), job);
    EXPECT_FALSE(model_->changed());
    EXPECT_FALSE(model_->can_undo()) << "an opened job starts a new history";
    EXPECT_EQ(model_->shown_row(), 0);

    // A failed save keeps the job changed and its file where it was.
    ASSERT_TRUE(model_->rename_shown("again", error));
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(model_->save(dir_.file("no such folder/job.vxjob"), error));
    EXPECT_TRUE(model_->changed());
    EXPECT_EQ(model_->path(), job);
}

TEST_F(JobModelTest, AJobTheReaderWouldRefuseIsNotWrittenAndTheLimitIsNamed) {
    std::string error;
    // The name alone is as long as the limit, so whatever the format adds around it takes the file
    // over.
    ASSERT_TRUE(model_->rename_shown(std::string(kJobFileLimit, 'n'), error));
    const std::string job = dir_.file("big.vxjob");
    EXPECT_FALSE(model_->save(job, error));
    EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
    // Opening a missing file for reading fails the stream, so good() is false only if no readable
    // file is there.
    EXPECT_FALSE(std::ifstream(job).good()) << "something was written";
    EXPECT_TRUE(model_->changed());
    EXPECT_TRUE(model_->path().empty());
}

TEST_F(JobModelTest, LoadingControllersReportsThemAndKeepsEveryElement) {
    std::string error;
    panel_edit(kLaserImage);
    ASSERT_TRUE(model_->new_element("second", error));
    // A copy, not a reference, so the reload below cannot change what it is compared with.
    const Job before = model_->job();
    ASSERT_TRUE(model_->load_controllers(dir_.write("one.ini", std::string(kOneController)), error)) << error;
    ASSERT_EQ(host_->controllers().size(), 1u);
    EXPECT_EQ(host_->controllers()[0].config.controller_index, 4);
    const Job after = model_->job();
    ASSERT_EQ(after.elements.size(), before.elements.size());
    for (size_t i = 0; i < after.elements.size(); ++i) {
        EXPECT_EQ(after.elements[i].name, before.elements[i].name);
        EXPECT_EQ(after.elements[i].image, before.elements[i].image) << "element " << i;
        EXPECT_TRUE(model_->element_changed(i));
    }
    ASSERT_TRUE(model_->undo());
    EXPECT_EQ(job_text(model_->job()), job_text(before));
    // Undo has to report the earlier controllers to the host again; restoring the job's text alone
    // would leave the host with one.
    EXPECT_EQ(host_->controllers().size(), builtin_controllers().size());
}

TEST_F(JobModelTest, AnElementThePluginRefusesLeavesTheJobAsItWasAndIsNamed) {
    std::string error;
    // A second element is needed so that reloading the controllers reaches a second create, the
    // one refused.
    ASSERT_TRUE(model_->new_element("kept", error));
    const std::string other = dir_.file("other.vxjob");
    // Written with save_job rather than through the model, so the model's path stays empty and can
    // be checked after the refusal.
    ASSERT_TRUE(save_job(other, Job{builtin_controllers(), {{"a", kLaserImage}, {"refused one", kLaserImage},
                                                            {"c", kLaserImage}}},
                         error));
    const std::string controllers = dir_.write("one.ini", std::string(kOneController));
    struct Case {
        const char* what;
        std::function<bool()> reload;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"open", [&] { return model_->open(other, error); }, "element 2 of 3: the plug-in refused the element \"refused one\""},
        {"controllers", [&] { return model_->load_controllers(controllers, error); }, "element 2 of 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = text();
        const bool changed = model_->changed();
        // Armed just before the reload, so the count starts there: the first element is created
        // and the second refused, which leaves the reload half done and makes the model go back.
        g_refuse_in = 2;
        EXPECT_FALSE(c.reload());
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(text(), before);
        EXPECT_EQ(host_->controllers().size(), builtin_controllers().size());
        EXPECT_EQ(model_->changed(), changed);
        EXPECT_TRUE(model_->path().empty());
        // Row 1 is "kept", the element added last; a refused reload must not move the selection to
        // the first row.
        EXPECT_EQ(model_->shown_row(), 1);
    }
}

}  // namespace
