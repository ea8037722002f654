// The job a user edits: its elements in list order with their names, the
// controller set, the file it came from, which element is shown, and the
// undo history that decides whether the job differs from its file. No
// toolkit: a window shows it, and the tests drive it without a display.
//
// Every change is one step of the history, panel edits included (the
// element's saved image before and after the plug-in's refresh callback).
// The job is "changed" exactly when the history is not at the step the
// file was read or written at; an element is marked changed when a step
// between that point and now touched it.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hostside/formats/job_file.h"
#include "hostside/host/plugin_host.h"

class wxCommandProcessor;
class wxWindow;
class JobHistory;
class JobStep;

// Where the plug-in's panel lives: the window new elements are given (null:
// none), and how to empty it when the panel is rebuilt for new controllers.
struct PanelSlot {
    wxWindow* window = nullptr;
    std::function<void()> clear;
};

// A job file as read, or why it could not be.
struct JobRead {
    Job job;
    std::string error;
    bool ok = false;
};
JobRead read_job(const std::string& path);
// Reads on a thread of its own, so that the caller can build its window
// meanwhile. Touches no toolkit state but the loaded translations.
std::future<JobRead> read_job_ahead(const std::string& path);

class JobModel {
public:
    // `host` has its controllers reported; the model takes over its refresh
    // callback and deletes every element when it goes.
    explicit JobModel(PluginHost& host, PanelSlot panel = {});
    ~JobModel();
    JobModel(const JobModel&) = delete;
    JobModel& operator=(const JobModel&) = delete;

    // A fresh job on the current controllers: no file, no history, one
    // element named `first_name` (none when empty). Nothing is changed yet.
    bool start_new(const std::string& first_name, std::string& error);
    // Replaces the job with a file's. On any problem (the file, or an element
    // the plug-in refuses) returns false with `error` set and changes nothing.
    bool open(const std::string& path, std::string& error);
    // The same for the file at `path` read already.
    bool open(const std::string& path, JobRead read, std::string& error);
    // Writes the job; refuses, before anything is written, a job that could
    // not be read back. Afterwards the job is unchanged and has this path.
    bool save(const std::string& path, std::string& error);

    // The edits, each one undoable step; the edited or new element is shown.
    // False (null) with `error` set when nothing changed.
    Element* new_element(const std::string& name, std::string& error);
    Element* duplicate_shown(const std::string& name, std::string& error);
    Element* import_image(const std::string& path, std::string& error);
    bool delete_shown(std::string& error);
    bool rename_shown(const std::string& name, std::string& error);
    // Reports the file's controllers and reloads every element under them
    // (the panel is rebuilt); all or nothing, as for open().
    bool load_controllers(const std::string& path, std::string& error);

    bool undo();
    bool redo();
    bool can_undo() const;
    bool can_redo() const;
    // The history itself, for the window's Edit menu labels.
    wxCommandProcessor& history();

    // Shows the element at `row` (not a change). False when there is none.
    bool show(size_t row);
    // The shown element's row, or -1.
    long shown_row() const { return shown_row_; }
    Element* shown() const { return host_.selected(); }

    bool changed() const { return position_ != saved_position_; }
    bool element_changed(size_t row) const;
    const std::string& path() const { return path_; }
    // Numbers "Element N" names: 1 after a start or open, one up each call.
    int take_number() { return next_number_++; }

    const std::vector<std::unique_ptr<Element>>& elements() const { return host_.elements(); }
    const ControllerSet& controllers() const { return host_.controllers(); }
    PluginHost& host() const { return host_; }
    // Every element's saved image, with the controllers: what save() writes.
    Job job() const;

    // Called after each change of what the job holds or shows (edits, undo,
    // redo, open, save, panel edits): the window refreshes its views. Not
    // called for show(). `in_callback`: from inside the plug-in's refresh
    // callback, where the window must not yet touch the panel.
    std::function<void(bool in_callback)> on_change;

    // For views that keep something per element (the job run), called as
    // it happens: rows inserted or removed (`list`), one row's image or
    // name set anew (`content`, with its row), or every element loaded
    // anew (`everything`: open, other controllers). Panel edits of the shown
    // element come through on_change alone.
    enum class RowsChange { list, content, everything };
    std::function<void(RowsChange change, size_t row)> on_rows_change;
    // An element's id: stays with it across edits, a delete and its undo.
    uint64_t id_at(size_t row) const { return ids_[row]; }

    // One element as a step keeps it: its name and saved image.
    struct Saved {
        std::string name;
        JobImage image;  // a job read from a file lends its images without a copy
    };

private:
    friend class JobStep;

    // The primitives the steps are made of; rows are positions in the list.
    Element* insert(size_t row, const Saved& saved, uint64_t id, std::string& error, bool show_it = true) {
        return insert(row, saved.name, saved.image, id, error, show_it);
    }
    // The same from a name and image held elsewhere (an opened job's), without a copy of either.
    Element* insert(size_t row, const std::string& name, const JobImage& image, uint64_t id, std::string& error,
                    bool show_it);
    Saved remove(size_t row);
    void set_image(size_t row, const std::vector<uint8_t>& image);
    void set_name(size_t row, const std::string& name);
    // All or nothing: on a refusal the job is put back as it was.
    bool replace(const Job& job, std::string& error);
    bool rebuild(const Job& job, const std::vector<uint64_t>& ids, long shown, std::string& error);
    bool insert_job(const Job& job, size_t first, const std::vector<uint64_t>& ids, std::string& error);
    void show_near(long shown);
    // The same, for a job on the controllers the panel was built for: the new
    // elements are made beside the old ones, which go once every new one is
    // in, so a refusal leaves the old job as it was with nothing to rebuild.
    bool replace_beside(const Job& job, const std::vector<uint64_t>& ids, long shown, std::string& error);
    void clear_elements();
    void show_row(long row);

    // Runs and records a step; false (step dropped) when it did nothing.
    bool submit(std::unique_ptr<JobStep> step, std::string& error);
    // Records a step already carried out (a panel edit).
    void record(std::unique_ptr<JobStep> step);
    void moved(const JobStep& step, int direction);
    void forget_history();
    void on_panel_edit(Element& element);
    long row_of(const Element* element) const;
    void changed_now();
    void rows_changed(RowsChange change, size_t row = 0);

    PluginHost& host_;
    PanelSlot panel_;
    std::unique_ptr<JobHistory> history_;
    std::string path_;
    int next_number_ = 1;
    long shown_row_ = -1;
    // Steps from the start of the history to now, and to the file's state
    // (-1: the file's state is no longer in the history).
    long position_ = 0;
    long saved_position_ = 0;
    // Per element, parallel to the host's list: an id that outlives a delete
    // and its undo; per id the steps (signed) between the file's state and
    // now, and the ids that differ from the file whatever comes next.
    std::vector<uint64_t> ids_;
    uint64_t next_id_ = 1;
    std::unordered_map<uint64_t, long> touched_;
    std::unordered_set<uint64_t> pinned_;
    // The shown element's image as last seen: the "before" of a panel edit.
    const Element* seen_ = nullptr;
    std::vector<uint8_t> seen_image_;
    bool replaying_ = false;  // a step runs: its own loads and selects are no panel edits
};
