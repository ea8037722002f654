// The "Job run" tab: the timeline of the open job (timeline_drawing.h), kept
// up to date from the window's refreshes. An edit of the selected element
// replaces its step only, and a redraw draws only the columns on screen, so
// neither grows with the job. Clicking a column asks to select its element.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include <wx/window.h>

#include "workbench/run/job_run.h"
#include "workbench/window/timeline_drawing.h"

class PluginHost;
struct Element;

class JobRunView : public wxWindow {
public:
    explicit JobRunView(wxWindow* parent);

    // Follows the host's elements. `selected_run` is the packet the window
    // just asked for the selected element (null: none selected); a step
    // whose element is new since the last update asks the plug-in for its
    // own. After a change of the whole job (open, other controllers) call
    // forget_job() first, so no step is taken over from the old one.
    void update(PluginHost& host, const PacketRun* selected_run, bool selected_pulse_on);
    void forget_job();

    const JobRun& run() const { return run_; }
    long selected() const { return selected_; }
    // The step under a point of the view, or -1.
    long column_at(const wxPoint& point) const;
    // The rectangle of step k's column on screen (empty when scrolled away).
    wxRect column_rect(size_t k) const;

    // Called with the step of a clicked column.
    std::function<void(size_t)> on_select;

private:
    void rebuild(PluginHost& host);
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
    std::vector<const Element*> elements_;  // whose step each is
    std::vector<TimelineRow> rows_;
    TimelineMetrics metrics_;
    long selected_ = -1;
    size_t first_column_ = 0;
    size_t first_row_ = 0;
};
