/*
 * Keeps a job as the host's elements with one id per row beside them, and makes edits undoable. A
 * command builds a JobStep for submit(), which runs it and then has record() store it; an edit in
 * the panel comes through on_refresh when it is already done, and is recorded without being run.
 * While replaying_ is set, refreshes come from a step at work and are not recorded. position_,
 * saved_position_, touched_ and pinned_ measure how far the job is from its file, and they change
 * together in record(), moved(), save() and forget_history().
 */
#include "hostside/job/job_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <wx/filename.h>

#include "hostside/formats/image_file.h"
#include "hostside/formats/input_file.h"
#include "hostside/formats/output_file.h"
#include "hostside/host/plugin_guard.h"
#include "hostside/job/job_steps.h"

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

JobModel::JobModel(PluginHost& host, PanelSlot panel)
    : host_(host), panel_(std::move(panel)), history_(std::make_unique<JobHistory>()) {
    // Elements the host already holds get ids too, since ids_[row] must exist for each row of
    // elements().
    for (size_t i = 0; i < host_.elements().size(); ++i) ids_.push_back(next_id_++);
    host_.on_refresh = [this](Element& element) { on_panel_edit(element); };
}

JobModel::~JobModel() {
    // A model going away tells its views nothing: they may be half gone.
    on_rows_change = nullptr;
    on_change = nullptr;
    // clear_elements() deselects the shown element, which may commit typed text and cause a
    // refresh. With the callback gone, that refresh cannot reach on_panel_edit() after history_ is
    // destroyed.
    host_.on_refresh = nullptr;
    history_.reset();
    clear_elements();
}

bool JobModel::start_new(const std::string& first_name, std::string& error) {
    // A panel of an earlier window was reset with its capabilities: the one
    // built now learns them again.
    const Job empty{controllers(), {}};
    rebuild(empty, {}, -1, error);
    path_.clear();
    next_number_ = 1;
    forget_history();
    bool made = true;
    if (!first_name.empty()) {
        // Calls insert() directly, not through submit(), so the first element is no step that undo
        // could take away. If it is refused, the job stays empty and the result is false.
        made = insert(0, Saved{first_name, {}}, next_id_++, error, true) != nullptr;
        next_number_ = 2;
    }
    changed_now();
    return made;
}

JobRead read_job(const std::string& path) {
    JobRead read;
    read.ok = load_job(path, read.job, read.error);
    return read;
}

// Reading touches neither the model nor the plug-in, so it can run on another thread. std::async
// keeps its own copy of the path, and destroying the future waits for the read to end.
std::future<JobRead> read_job_ahead(const std::string& path) { return std::async(std::launch::async, read_job, path); }

bool JobModel::open(const std::string& path, std::string& error) { return open(path, read_job(path), error); }

bool JobModel::open(const std::string& path, JobRead read, std::string& error) {
    if (!read.ok) {
        error = std::move(read.error);
        return false;
    }
    const Job& job = read.job;
    // A refused job leaves path_, the numbering and the history as they were, since they change
    // only after this succeeds. Typed text committed on the way is recorded in the old history,
    // which is then forgotten.
    if (!replace(job, error)) return false;
    path_ = path;
    // A job of 3 elements continues with number 4.
    next_number_ = static_cast<int>(job.elements.size()) + 1;
    forget_history();
    show(0);
    changed_now();
    return true;
}

bool JobModel::save(const std::string& path, std::string& error) {
    // One snapshot serves the size check, the trial reading and the writing, so what is written is
    // what was checked.
    const Job job = this->job();
    const size_t size = job_text_size(job);
    // What the reader would refuse is refused here, before the target is touched.
    if (size > kJobFileLimit) {
        error = path + ": not saved: the job would take " + std::to_string(size >> 20) + " MiB, more than the " +
                std::to_string(kJobFileLimit >> 20) + " MiB a job file may have (" +
                std::to_string(job.elements.size()) + " elements)";
        return false;
    }
    std::string problem;
    if (!job_text_reads_back(job, path, problem)) {
        error = "not saved, the job could not be opened again: " + problem;
        return false;
    }
    if (!save_job(path, job, error)) return false;
    path_ = path;
    // From here on steps are counted against the new file. Undoing a step made before the save
    // gives its elements a count of -1, which marks them changed just as +1 would.
    saved_position_ = position_;
    touched_.clear();
    pinned_.clear();
    history_->MarkAsSaved();
    changed_now();
    return true;
}

Element* JobModel::new_element(const std::string& name, std::string& error) {
    const size_t row = elements().size();
    // The element goes in at the end, so after success it is found at `row`. An id spent on a
    // refused step is not handed out again.
    if (!submit(insert_step(*this, _("New element"), row, name, {}, next_id_++), error)) return nullptr;
    return elements()[row].get();
}

Element* JobModel::duplicate_shown(const std::string& name, std::string& error) {
    Element* original = shown();
    if (!original) {
        error = "no element is shown";
        return nullptr;
    }
    const size_t row = elements().size();
    if (!submit(insert_step(*this, _("Duplicate"), row, name, host_.save(*original), next_id_++), error))
        return nullptr;
    return elements()[row].get();
}

Element* JobModel::import_image(const std::string& path, std::string& error) {
    std::vector<uint8_t> image;
    if (!read_image_file(path, image, error)) return nullptr;
    // The name is the file's without directory and extension: /tmp/pump.bin gives "pump". A path
    // that is not valid UTF-8 converts to an empty string, and the element is then called "image".
    const std::string name = wxFileName(wxString::FromUTF8(path)).GetName().utf8_string();
    const size_t row = elements().size();
    if (!submit(insert_step(*this, _("Import"), row, name.empty() ? "image" : name, std::move(image), next_id_++),
                error))
        return nullptr;
    return elements()[row].get();
}

bool JobModel::delete_shown(std::string& error) {
    if (shown_row_ < 0) {
        error = "no element is shown";
        return false;
    }
    return submit(remove_step(*this, static_cast<size_t>(shown_row_)), error);
}

bool JobModel::rename_shown(const std::string& name, std::string& error) {
    if (shown_row_ < 0 || name.empty()) {
        error = shown_row_ < 0 ? "no element is shown" : "an element needs a name";
        return false;
    }
    // The same name again is no step: the result is false but `error` is left untouched, so a
    // caller cannot take false alone for a failure.
    if (elements()[shown_row_]->name == name) return false;
    return submit(rename_step(*this, static_cast<size_t>(shown_row_), name), error);
}

bool JobModel::load_controllers(const std::string& path, std::string& error) {
    ControllerSet set;
    if (!load_controller_file(path, set, error)) return false;
    // The step holds the whole job before and after, because changed controllers mean a new panel
    // and elements made anew.
    Job before = job();
    Job after = before;
    after.controllers = std::move(set);
    return submit(replace_step(*this, _("Load controllers"), std::move(before), std::move(after)), error);
}

bool JobModel::undo() {
    // Fetched before Undo(), which moves the processor's current command; moved() needs the step
    // that was undone.
    JobStep* step = history_->to_undo();
    if (!step) return false;
    replaying_ = true;
    const bool done = history_->Undo();
    replaying_ = false;
    if (!done) return false;
    moved(*step, -1);
    changed_now();
    return true;
}

bool JobModel::redo() {
    JobStep* step = history_->to_redo();
    if (!step) return false;
    replaying_ = true;
    const bool done = history_->Redo();
    replaying_ = false;
    if (!done) return false;
    moved(*step, +1);
    changed_now();
    return true;
}

bool JobModel::can_undo() const { return history_->to_undo() != nullptr; }
bool JobModel::can_redo() const { return history_->to_redo() != nullptr; }
wxCommandProcessor& JobModel::history() { return *history_; }

bool JobModel::show(size_t row) {
    if (row >= elements().size()) return false;
    show_row(static_cast<long>(row));
    return true;
}

bool JobModel::element_changed(size_t row) const {
    const uint64_t id = ids_.at(row);
    // Either a net count of steps since the save or a pin is enough. The entry's presence counts,
    // not its value, which is why moved() erases zeros.
    return touched_.count(id) || pinned_.count(id);
}

Job JobModel::job() const {
    Job job;
    job.controllers = controllers();
    job.elements.reserve(elements().size());
    const PluginActivity batch("while saving a job");  // the process restored once, not per call
    for (const auto& element : elements()) job.elements.push_back({element->name, host_.save(*element)});
    return job;
}

Element* JobModel::insert(size_t row, const std::string& name, const JobImage& image, uint64_t id, std::string& error,
                          bool show_it) {
    // A row past the end means last: row 9 in a list of 4 becomes 4.
    row = std::min(row, elements().size());
    int32_t status = 0;
    Element* element = host_.create_element(name, panel_.window, status, row);
    if (!element) {
        error = "the plug-in refused the element " + quoted(name) + " (status " + std::to_string(status) + ")";
        return nullptr;
    }
    // An element put at or above the shown one pushes it down: with row 2 shown, an insertion at 2
    // makes it 3. With nothing shown, -1 stays -1.
    if (shown_row_ >= static_cast<long>(row)) ++shown_row_;
    // The id goes in before the views are told, so that a view asking element_changed() finds ids_
    // in step with the rows.
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(row), id);
    rows_changed(RowsChange::list);
    // An empty image leaves the element as the plug-in created it.
    if (!image.empty()) {
        const int32_t loaded = host_.load(*element, image.data(), image.size());
        if (loaded != 1) {
            // The element is already listed, so remove() takes back the row, its id and the shift
            // of shown_row_, and tells the views again.
            remove(row);
            error = "the plug-in refused the saved image of " + quoted(name) + " (status " +
                    std::to_string(loaded) + ")";
            return nullptr;
        }
    }
    if (show_it) show_row(static_cast<long>(row));
    return element;
}

JobModel::Saved JobModel::remove(size_t row) {
    Element* element = elements()[row].get();
    // Name and image are taken while the element still exists; they are what a caller needs to
    // insert it again.
    Saved saved{element->name, host_.save(*element)};
    // Element memory comes from a pool, so a later element may get this address; a stale seen_
    // would then compare it with the wrong image.
    if (seen_ == element) seen_ = nullptr;
    if (shown_row_ == static_cast<long>(row))
        shown_row_ = -1;
    else if (shown_row_ > static_cast<long>(row))
        --shown_row_;
    host_.delete_element(element);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(row));
    rows_changed(RowsChange::list);
    return saved;
}

void JobModel::set_image(size_t row, const std::vector<uint8_t>& image) {
    Element& element = *elements()[row];
    host_.load(element, image);
    // Keeps the baseline in step with the element; otherwise the next panel edit would record the
    // image from before this load as its "before".
    if (seen_ == &element) seen_image_ = image;
    rows_changed(RowsChange::content, row);
}

void JobModel::set_name(size_t row, const std::string& name) {
    elements()[row]->name = name;
    rows_changed(RowsChange::content, row);
}

namespace {

// The job as it was, kept for the way back in a few blocks: a replacement
// that succeeds, as nearly all do, keeps no allocation per element.
struct PackedJob {
    ControllerSet controllers;
    std::vector<uint8_t> images;
    std::string names;
    // Running totals, not lengths: images of 100 and 40 bytes named "ab" and "cde" give (100, 2)
    // and (140, 5), so the second element is images 100 to 140 and names 2 to 5.
    std::vector<std::pair<size_t, size_t>> ends;  // per element: end of its image, end of its name

    Job unpacked() const {
        Job job{controllers, {}};
        size_t image_at = 0, name_at = 0;
        for (const auto& [image_end, name_end] : ends) {
            job.elements.push_back({names.substr(name_at, name_end - name_at),
                                    std::vector<uint8_t>(images.begin() + static_cast<std::ptrdiff_t>(image_at),
                                                         images.begin() + static_cast<std::ptrdiff_t>(image_end))});
            image_at = image_end;
            name_at = name_end;
        }
        return job;
    }
};

PackedJob packed(PluginHost& host) {
    PackedJob job{host.controllers(), {}, {}, {}};
    job.ends.reserve(host.elements().size());
    for (const auto& element : host.elements()) {
        const std::vector<uint8_t> image = host.save(*element);
        job.images.insert(job.images.end(), image.begin(), image.end());
        job.names += element->name;
        job.ends.emplace_back(job.images.size(), job.names.size());
    }
    return job;
}


// Count, order and each byte of config must agree. A difference in padding also counts, which
// costs a rebuild but never skips one that is needed.
bool same_controllers(const ControllerSet& a, const ControllerSet& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Controller& x, const Controller& y) {
        return std::memcmp(&x.config, &y.config, sizeof x.config) == 0;
    });
}

}  // namespace

bool JobModel::replace(const Job& job, std::string& error) {
    std::vector<uint64_t> old_ids = ids_;
    // Ids go by row: if 3 elements become 5, the first three keep theirs and two get new ones; if
    // they become 2, the third is dropped.
    std::vector<uint64_t> new_ids = ids_;
    while (new_ids.size() < job.elements.size()) new_ids.push_back(next_id_++);
    new_ids.resize(job.elements.size());
    const long shown = shown_row_;
    // With the same controllers the panel can stay, and the new elements are made beside the old.
    // Otherwise rebuild() deletes everything first, so the old job is packed for the way back.
    if (same_controllers(job.controllers, controllers())) return replace_beside(job, new_ids, shown, error);
    const PackedJob old = packed(host_);
    if (rebuild(job, new_ids, shown, error)) return true;
    // The job as it was: those elements were taken before, so they are again.
    std::string ignored;
    // The second error goes into `ignored`, so the caller still reads why the new job was refused.
    rebuild(old.unpacked(), old_ids, shown, ignored);
    return false;
}

bool JobModel::replace_beside(const Job& job, const std::vector<uint64_t>& ids, long shown, std::string& error) {
    const PluginActivity batch("while opening a job");  // the process restored once, not per call
    // Typed text goes into the element it was typed for, which stays.
    host_.select(nullptr);
    // Cleared only after the deselection, whose refresh needs seen_ and seen_image_ to tell a real
    // edit from none.
    seen_ = nullptr;
    const ControllerSet old_controllers = controllers();
    // The same controllers again (a panel built after a reset learns them).
    host_.report_controllers(job.controllers);
    // The new elements go behind the old, which are deleted only once all are accepted: with 4 old
    // and 3 new, rows 4 to 6 become rows 0 to 2.
    const size_t old_count = elements().size();
    if (!insert_job(job, old_count, ids, error)) {
        host_.select(nullptr);  // a panel built for a new element lets go of it
        // Removes just those made before the refusal; insert() has already taken back the refused
        // one. The old rows have not moved, so `shown` still fits.
        host_.delete_elements(old_count, elements().size() - old_count);
        ids_.resize(old_count);
        rows_changed(RowsChange::list);
        host_.report_controllers(old_controllers);
        if (shown >= 0) show_row(shown);
        return false;
    }
    // Told while the old elements still exist, so a view can let go of its pointers before they
    // dangle.
    rows_changed(RowsChange::everything);
    host_.delete_elements(0, old_count);
    ids_.erase(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(old_count));
    // The old row may lie past the end of a shorter job, and row_of() would index with it if the
    // selection below brings a refresh.
    shown_row_ = -1;
    show_near(shown);
    return true;
}

// The job's elements made from row `first` on; a refusal names the element.
bool JobModel::insert_job(const Job& job, size_t first, const std::vector<uint64_t>& ids, std::string& error) {
    for (size_t i = 0; i < job.elements.size(); ++i) {
        const JobElement& element = job.elements[i];
        // Stops at the first refusal and leaves the earlier elements for the caller to remove.
        // None is shown on the way, so the panel is not filled once per element.
        if (!insert(first + i, element.name, element.image, ids[i], error, false)) {
            error = "element " + std::to_string(i + 1) + " of " + std::to_string(job.elements.size()) + ": " + error;
            return false;
        }
    }
    return true;
}

// Row `shown` again where the job still has it, else the first row.
void JobModel::show_near(long shown) {
    if (!elements().empty()) show_row(shown >= 0 && shown < static_cast<long>(elements().size()) ? shown : 0);
}

bool JobModel::rebuild(const Job& job, const std::vector<uint64_t>& ids, long shown, std::string& error) {
    const PluginActivity batch("while opening a job");  // the process restored once, not per call
    clear_elements();
    // The panel's sections follow the capabilities reported before it is
    // built, so a new controller set needs a new panel.
    host_.reset_gui();
    // reset_gui() leaves the window's controls in place, so the owner of the panel clears them
    // before a new one is built.
    if (panel_.clear) panel_.clear();
    host_.report_controllers(job.controllers);
    if (!insert_job(job, 0, ids, error)) return false;
    show_near(shown);
    return true;
}

void JobModel::clear_elements() {
    rows_changed(RowsChange::everything);
    // Deselecting comes first, while the element, its row and its baseline are still there for a
    // last commit of typed text.
    host_.select(nullptr);
    seen_ = nullptr;
    shown_row_ = -1;
    const PluginActivity batch("while closing a job");  // the process restored once, not per call
    while (!elements().empty()) host_.delete_element(elements().back().get());
    ids_.clear();
}

void JobModel::show_row(long row) {
    Element* element = elements()[static_cast<size_t>(row)].get();
    // Showing another element may commit what was typed for the one shown
    // (a refresh callback arrives for it): that edit still finds it shown.
    host_.select(element);
    shown_row_ = row;
    seen_ = element;
    // The baseline for on_panel_edit(): the next refresh of this element is compared with it, and
    // it becomes the "before" of the edit.
    seen_image_ = host_.save(*element);
}

bool JobModel::submit(std::unique_ptr<JobStep> step, std::string& error) {
    // Refreshes caused by the step itself must not be recorded as panel edits on top of it.
    replaying_ = true;
    const bool done = step->Do();
    replaying_ = false;
    if (!done) {
        error = step->error();
        return false;
    }
    record(std::move(step));
    changed_now();
    return true;
}

void JobModel::record(std::unique_ptr<JobStep> step) {
    // Saved at 5, undone to 3, then a new edit: the steps to 5 are lost, and -1 is a position that
    // is not reached again.
    if (saved_position_ > position_) {
        // The steps about to be dropped lead to the file's state: it is out of
        // reach, and every element they touched differs from the file for good.
        saved_position_ = -1;
        for (const auto& [id, steps] : touched_) pinned_.insert(id);
    }
    moved(*step, +1);
    // Store() keeps the step without running it, since its work is done. The processor owns it
    // from here, so moved() has to use it before release().
    history_->Store(step.release());
}

void JobModel::moved(const JobStep& step, int direction) {
    position_ += direction;
    for (uint64_t id : step.touched()) {
        // Two edits of an element count 2, and undoing both erases the entry, so it reads as
        // unchanged again.
        long& steps = touched_[id];
        steps += direction;
        if (steps == 0) touched_.erase(id);
    }
}

void JobModel::forget_history() {
    history_->ClearCommands();
    history_->MarkAsSaved();
    history_->SetMenuStrings();  // nothing left to undo: the Edit menu says so
    position_ = saved_position_ = 0;
    touched_.clear();
    pinned_.clear();
}

void JobModel::on_panel_edit(Element& element) {
    if (replaying_) {
        // The step's own changes move the baseline along, so that the next real edit starts from
        // them.
        if (&element == seen_) seen_image_ = host_.save(element);
        return;
    }
    const long row = row_of(&element);
    if (row < 0) return;
    std::vector<uint8_t> after = host_.save(element);
    std::vector<uint8_t> before = after;
    if (&element == seen_) {
        if (after == seen_image_) return;  // a refresh without a change is no edit
        before = std::exchange(seen_image_, after);
    }
    record(edit_step(*this, static_cast<size_t>(row), std::move(before), std::move(after)));
    // True marks an edit made in the panel; changed_now() passes false for the other changes.
    if (on_change) on_change(true);
}

long JobModel::row_of(const Element* element) const {
    // Edits mostly concern the shown element, so its row is tried before the scan. This needs
    // shown_row_ to be -1 or a valid row whenever a refresh can arrive.
    if (shown_row_ >= 0 && elements()[static_cast<size_t>(shown_row_)].get() == element) return shown_row_;
    const auto& all = elements();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == element) return static_cast<long>(i);
    return -1;
}

void JobModel::rows_changed(RowsChange change, size_t row) {
    if (on_rows_change) on_rows_change(change, row);
}

void JobModel::changed_now() {
    if (on_change) on_change(false);
}
