// The "Job run" tab: the timeline of the open job (timeline_drawing.h), kept
// up to date from the window's refreshes. An edit of the selected element
// replaces its step only, and a redraw draws only the columns on screen, so
// neither grows with the job. Clicking a column asks to select its element.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include <wx/window.h>

#include "hostside/run/job_run.h"
#include "workbench/window/timeline_drawing.h"

#include "hostside/job/job_model.h"

class JobRunView : public wxWindow {
public:
    explicit JobRunView(wxWindow* parent);

    // What the job model says of its rows (JobModel::on_rows_change); the
    // work waits for the next update.
    void rows_changed(const JobModel& job, JobModel::RowsChange change, size_t row);
    // Brings the run up to date with the job. `shown_run` is the packet the
    // window just asked for the shown element (null: none shown), which is
    // the one a panel edit changes; other elements ask the plug-in only
    // when they are new or were loaded anew. While the tab is hidden the
    // work waits until it is shown (or run() is asked for).
    void update(const JobModel& job, const PacketRun* shown_run, bool shown_pulse_on);

    // The run as the job is now.
    const JobRun& run();
    long selected() const { return selected_; }
    // The step under a point of the view, or -1.
    long column_at(const wxPoint& point) const;
    // The rectangle of step k's column on screen (empty when scrolled away).
    wxRect column_rect(size_t k) const;

    // Called with the step of a clicked column.
    std::function<void(size_t)> on_select;

private:
    const StepEffect& effect_of(const JobModel& job, size_t row);
    void rebuild(const JobModel& job);
    void bring_up_to_date();
    void show_column(size_t k);
    void update_scrollbars();
    size_t visible_columns() const;
    size_t visible_rows() const;
    void scroll_to(int orientation, int position);

    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnScroll(wxScrollWinEvent&);
    void OnWheel(wxMouseEvent&);
    void OnLeftDown(wxMouseEvent&);

    JobRun run_;
    // Each element's step by its id, kept while its image stays; the order
    // changed since the last update; rows loaded anew since then.
    std::unordered_map<uint64_t, StepEffect> effects_;
    bool list_changed_ = true;
    bool stale_ = false;
    const JobModel* job_ = nullptr;
    std::vector<size_t> reloaded_;
    std::vector<TimelineRow> rows_;
    TimelineMetrics metrics_;
    long selected_ = -1;
    size_t first_column_ = 0;
    size_t first_row_ = 0;
};
