/*
 * Turns the edits of a job into undoable commands. A step carries what it needs to run both ways
 * and changes the model through the primitives its base class opens up. Insert and remove steps
 * learn part of that in Do, such as the row shown before or the removed element, so their Undo
 * relies on Do having run. Callers get the steps from the factory functions at the end, as the
 * classes are local.
 */
#include "hostside/job/job_steps.h"

#include <utility>

namespace {

class InsertStep : public JobStep {
public:
    InsertStep(JobModel& model, const wxString& name, size_t row, Saved saved, uint64_t id)
        : JobStep(model, name), row_(row), saved_(std::move(saved)), id_(id) {
        touched_ = {id};
    }
    bool Do() override {
        // Read before the insert, which shows the new element. It is -1 when nothing was shown,
        // and show() then does nothing on Undo.
        shown_before_ = model_.shown_row();
        Element* element = insert(row_, saved_, id_, error_);
        if (!element) return false;
        if (saved_.image.empty()) saved_.image = model_.host().save(*element);  // what the template gave
        return true;
    }
    bool Undo() override {
        remove(row_);
        show(shown_before_);
        return true;
    }

private:
    size_t row_;
    Saved saved_;
    uint64_t id_;
    long shown_before_ = -1;
};

class RemoveStep : public JobStep {
public:
    RemoveStep(JobModel& model, size_t row) : JobStep(model, _("Delete")), row_(row) {}
    bool Do() override {
        // Taken while the row still holds the element; after the remove its successor sits there.
        // Undo inserts under this same id, so later steps of the history still match.
        if (touched_.empty()) touched_ = {id_at(row_)};
        saved_ = remove(row_);
        const size_t left = model_.elements().size();
        // Shows the element that moved up, or the new last one: deleting row 2 of 3 leaves 2, and
        // min(2, 1) shows row 1.
        if (left) show(static_cast<long>(std::min(row_, left - 1)));
        return true;
    }
    bool Undo() override { return insert(row_, saved_, touched_[0], error_) != nullptr; }

private:
    size_t row_;
    Saved saved_;
};

class RenameStep : public JobStep {
public:
    RenameStep(JobModel& model, size_t row, std::string name)
        : JobStep(model, _("Rename")), row_(row), other_(std::move(name)) {}
    bool Do() override { return swap(); }
    bool Undo() override { return swap(); }

private:
    // Serves both directions, as other_ holds whichever name the job does not. Renaming A to B
    // sets B and keeps A; Undo sets A and keeps B.
    bool swap() {
        if (touched_.empty()) touched_ = {id_at(row_)};
        std::string now = model_.elements()[row_]->name;
        set_name(row_, other_);
        other_ = std::move(now);
        show(static_cast<long>(row_));
        return true;
    }
    size_t row_;
    std::string other_;
};

class EditStep : public JobStep {
public:
    EditStep(JobModel& model, size_t row, std::vector<uint8_t> before, std::vector<uint8_t> after)
        : JobStep(model, _("Edit")), row_(row), before_(std::move(before)), after_(std::move(after)) {
        // Set here and not in Do, because a panel edit is recorded after it happened, without a
        // first Do.
        touched_ = {id_at(row_)};
    }
    bool Do() override { return apply(after_); }
    bool Undo() override { return apply(before_); }

private:
    bool apply(const std::vector<uint8_t>& image) {
        set_image(row_, image);
        show(static_cast<long>(row_));
        return true;
    }
    size_t row_;
    std::vector<uint8_t> before_, after_;
};

class ReplaceStep : public JobStep {
public:
    ReplaceStep(JobModel& model, const wxString& name, Job before, Job after)
        : JobStep(model, name), before_(std::move(before)), after_(std::move(after)) {
        const size_t count = std::max(before_.elements.size(), after_.elements.size());
        // Also bounded by the model's own list, as id_at() does not check its row.
        for (size_t row = 0; row < count && row < model.elements().size(); ++row) touched_.push_back(id_at(row));
    }
    bool Do() override { return replace(after_); }
    bool Undo() override { return replace(before_); }

private:
    Job before_, after_;
};

}  // namespace

std::unique_ptr<JobStep> insert_step(JobModel& model, const wxString& name, size_t row, const std::string& element_name,
                                     std::vector<uint8_t> image, uint64_t id) {
    return std::make_unique<InsertStep>(model, name, row, JobModel::Saved{element_name, std::move(image)}, id);
}

std::unique_ptr<JobStep> remove_step(JobModel& model, size_t row) { return std::make_unique<RemoveStep>(model, row); }

std::unique_ptr<JobStep> rename_step(JobModel& model, size_t row, const std::string& name) {
    return std::make_unique<RenameStep>(model, row, name);
}

std::unique_ptr<JobStep> edit_step(JobModel& model, size_t row, std::vector<uint8_t> before,
                                   std::vector<uint8_t> after) {
    return std::make_unique<EditStep>(model, row, std::move(before), std::move(after));
}

std::unique_ptr<JobStep> replace_step(JobModel& model, const wxString& name, Job before, Job after) {
    return std::make_unique<ReplaceStep>(model, name, std::move(before), std::move(after));
}
