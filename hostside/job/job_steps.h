// The steps of a job's undo history. A step names elements by their row:
// the history is linear, so when a step is undone or redone the job is in
// the state the step left or found, and its rows are right again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/cmdproc.h>
#include <wx/intl.h>

#include "hostside/job/job_model.h"

class JobStep : public wxCommand {
public:
    JobStep(JobModel& model, const wxString& name) : wxCommand(true, name), model_(model) {}
    // The elements (by id) whose content or presence the step changes.
    const std::vector<uint64_t>& touched() const { return touched_; }
    // Why the last Do or Undo did nothing.
    const std::string& error() const { return error_; }

protected:
    using Saved = JobModel::Saved;
    // The model's primitives, open to the steps through their base.
    Element* insert(size_t row, const Saved& saved, uint64_t id, std::string& error) {
        return model_.insert(row, saved, id, error);
    }
    Saved remove(size_t row) { return model_.remove(row); }
    void set_image(size_t row, const std::vector<uint8_t>& image) { model_.set_image(row, image); }
    void set_name(size_t row, const std::string& name) { model_.set_name(row, name); }
    bool replace(const Job& job) { return model_.replace(job, error_); }
    uint64_t id_at(size_t row) const { return model_.id_at(row); }
    void show(long row) {
        if (row >= 0) model_.show(static_cast<size_t>(row));
    }
    JobModel& model_;
    std::vector<uint64_t> touched_;
    std::string error_;
};

// The toolkit's history, with the steps it would undo and redo next.
class JobHistory : public wxCommandProcessor {
public:
    JobStep* to_undo() const {
        return m_currentCommand ? static_cast<JobStep*>(m_currentCommand->GetData()) : nullptr;
    }
    JobStep* to_redo() const {
        const auto next = m_currentCommand ? m_currentCommand->GetNext() : m_commands.GetFirst();
        return next ? static_cast<JobStep*>(next->GetData()) : nullptr;
    }
};

// New, Duplicate and Import: an element appears at `row`. With no image the
// plug-in starts it from its template; the image it got is kept for a redo.
std::unique_ptr<JobStep> insert_step(JobModel& model, const wxString& name, size_t row, const std::string& element_name,
                                     std::vector<uint8_t> image, uint64_t id);
std::unique_ptr<JobStep> remove_step(JobModel& model, size_t row);
std::unique_ptr<JobStep> rename_step(JobModel& model, size_t row, const std::string& name);
// A panel edit that already happened: the element's image before and after.
std::unique_ptr<JobStep> edit_step(JobModel& model, size_t row, std::vector<uint8_t> before,
                                   std::vector<uint8_t> after);
// The whole job replaced (new controllers); `before` is the job as it was.
std::unique_ptr<JobStep> replace_step(JobModel& model, const wxString& name, Job before, Job after);
