/*
 * Follows the job in two stages. rows_changed() and update() record what is out of date;
 * bring_up_to_date() then renews run_ and rows_, called by update() when the view is on screen, by
 * painting and by run(). Steps come from effects_, a cache keyed by element id, so moving a row
 * does not lose its step. The view keeps a pointer to the job between calls, so the job must live
 * as long as the view may still catch up.
 */
#include "workbench/window/job_run_view.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "hostside/run/run_job.h"

JobRunView::JobRunView(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE,
               "job_run") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &JobRunView::OnPaint, this);
    Bind(wxEVT_SIZE, &JobRunView::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &JobRunView::OnWheel, this);
    Bind(wxEVT_LEFT_DOWN, &JobRunView::OnLeftDown, this);
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &JobRunView::OnScroll, this);
}

void JobRunView::rows_changed(const JobModel& job, JobModel::RowsChange change, size_t row) {
    using Change = JobModel::RowsChange;
    job_ = &job;
    stale_ = true;
    if (change == Change::everything) effects_.clear();
    // Any change but one of content may shift rows, so the whole run is rebuilt in the new order;
    // cached steps stay valid because ids, not row numbers, find them.
    if (change != Change::content) {
        list_changed_ = true;
        return;
    }
    // The same element now has another image: its step is dropped here and worked out again when
    // the row is replaced.
    effects_.erase(job.id_at(row));
    reloaded_.push_back(row);
}

// Works out a step on the first request for an id and answers later ones from the cache. The
// reference stays good while other steps are added, as unordered_map does not move its elements,
// but not after its own entry is erased.
const StepEffect& JobRunView::effect_of(const JobModel& job, size_t row) {
    const uint64_t id = job.id_at(row);
    auto found = effects_.find(id);
    if (found == effects_.end())
        found = effects_.emplace(id, element_effect(job.host(), *job.elements()[row])).first;
    return found->second;
}

void JobRunView::rebuild(const JobModel& job) {
    JobRun fresh(job.controllers());
    // Appended in row order, so step k belongs to row k; column numbers, on_select and selected_
    // depend on that.
    for (size_t row = 0; row < job.elements().size(); ++row) fresh.append(job.elements()[row]->name, effect_of(job, row));
    run_ = std::move(fresh);
}

void JobRunView::update(const JobModel& job, const PacketRun* shown_run, bool shown_pulse_on) {
    job_ = &job;
    const long shown = job.shown_row();
    if (shown >= 0 && shown_run) {
        // Overwrites any cached step with one made from the packet already at hand, so the shown
        // element is not run a second time.
        effects_[job.id_at(static_cast<size_t>(shown))] = step_effect(*shown_run, shown_pulse_on);
        reloaded_.push_back(static_cast<size_t>(shown));
    }
    selected_ = shown;
    stale_ = true;
    // A hidden tab catches up when it is shown.
    if (IsShownOnScreen()) bring_up_to_date();
    Refresh();
}

void JobRunView::bring_up_to_date() {
    if (!stale_ || !job_) return;
    const JobModel& job = *job_;
    // The size check also forces a rebuild when the number of elements differs without a notice
    // having come.
    if (list_changed_ || run_.size() != job.elements().size()) {
        rebuild(job);
    } else {
        // A row noted twice is just replaced twice with the same step. Rows noted before a list
        // change are never used, as the rebuild takes the other branch and the list is cleared
        // below.
        for (size_t row : reloaded_)
            if (row < run_.size()) run_.replace(row, job.elements()[row]->name, effect_of(job, row));
    }
    list_changed_ = false;
    reloaded_.clear();
    stale_ = false;
    rows_ = timeline_rows(run_);
    // Runs before update_scrollbars(), which limits the new first column and passes it to the
    // scroll bar.
    if (selected_ >= 0) show_column(static_cast<size_t>(selected_));
    update_scrollbars();
}

const JobRun& JobRunView::run() {
    bring_up_to_date();
    return run_;
}

size_t JobRunView::visible_columns() const {
    // Whole columns only. With labels 120 wide and columns 50 wide, a client width of 640 gives
    // 520 / 50 = 10.
    const int width = GetClientSize().x - metrics_.label_width;
    return width > 0 ? static_cast<size_t>(width / metrics_.column_width) : 0;
}

size_t JobRunView::visible_rows() const {
    const int height = GetClientSize().y - metrics_.header_height;
    return height > 0 ? static_cast<size_t>(height / metrics_.row_height) : 0;
}

void JobRunView::show_column(size_t k) {
    // At least 1, or a very narrow view would scroll to k + 1, past the wanted column.
    const size_t shown = std::max<size_t>(visible_columns(), 1);
    // Scrolls no further than needed: with 10 columns shown from 0, column 12 makes the first one
    // 12 + 1 - 10 = 3.
    if (k < first_column_) first_column_ = k;
    else if (k >= first_column_ + shown) first_column_ = k + 1 - shown;
}

void JobRunView::update_scrollbars() {
    const size_t columns = run_.size();
    const size_t shown_columns = visible_columns();
    // The comparison guards the unsigned subtraction when all columns fit. With 30 columns and 10
    // shown, the first is at most 20.
    first_column_ = std::min(first_column_, columns > shown_columns ? columns - shown_columns : 0);
    SetScrollbar(wxHORIZONTAL, static_cast<int>(first_column_), static_cast<int>(shown_columns),
                 static_cast<int>(columns));
    const size_t shown_rows = visible_rows();
    first_row_ = std::min(first_row_, rows_.size() > shown_rows ? rows_.size() - shown_rows : 0);
    SetScrollbar(wxVERTICAL, static_cast<int>(first_row_), static_cast<int>(shown_rows),
                 static_cast<int>(rows_.size()));
}

void JobRunView::scroll_to(int orientation, int position) {
    // Range and thumb are those last set by update_scrollbars(). A range of 30 with a thumb of 10
    // gives 20, so callers may pass positions outside the limits.
    const int most = std::max(0, GetScrollRange(orientation) - GetScrollThumb(orientation));
    position = std::clamp(position, 0, most);
    (orientation == wxHORIZONTAL ? first_column_ : first_row_) = static_cast<size_t>(position);
    SetScrollPos(orientation, position);
    Refresh();
}

long JobRunView::column_at(const wxPoint& point) const {
    if (point.x < metrics_.label_width || point.y < 0) return -1;
    // With labels 120 wide, columns 50 wide and first column 3, x = 230 gives 3 + 110 / 50 = 5.
    const size_t k = first_column_ + static_cast<size_t>((point.x - metrics_.label_width) / metrics_.column_width);
    return k < run_.size() ? static_cast<long>(k) : -1;
}

wxRect JobRunView::column_rect(size_t k) const {
    // A column cut off at the right edge also counts as out of view here, though column_at() finds
    // it.
    if (k < first_column_ || k >= first_column_ + visible_columns() || k >= run_.size()) return wxRect();
    return wxRect(metrics_.label_width + static_cast<int>(k - first_column_) * metrics_.column_width, 0,
                  metrics_.column_width, GetClientSize().y);
}

void JobRunView::OnPaint(wxPaintEvent&) {
    // Must precede the reading of first_column_ and first_row_, which it can move; a tab that was
    // hidden catches up here.
    bring_up_to_date();
    wxAutoBufferedPaintDC dc(this);
    TimelineView view;
    view.first_column = first_column_;
    view.end_column = first_column_ + visible_columns() + 1;  // a part of the next column shows too
    view.first_row = first_row_;
    view.selected = selected_;
    view.area = GetClientSize();
    draw_timeline(dc, run_, rows_, view, metrics_);
}

void JobRunView::OnSize(wxSizeEvent& event) {
    // A larger view can leave the first column or row too far along, so both are limited again.
    update_scrollbars();
    event.Skip();
}

void JobRunView::OnScroll(wxScrollWinEvent& event) {
    const int orientation = event.GetOrientation();
    // Steps start from the view's own position; the event's position serves the thumb alone.
    const int position = orientation == wxHORIZONTAL ? static_cast<int>(first_column_) : static_cast<int>(first_row_);
    const int page = std::max(1, GetScrollThumb(orientation));
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP) scroll_to(orientation, 0);
    else if (type == wxEVT_SCROLLWIN_BOTTOM) scroll_to(orientation, GetScrollRange(orientation));
    else if (type == wxEVT_SCROLLWIN_LINEUP) scroll_to(orientation, position - 1);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN) scroll_to(orientation, position + 1);
    else if (type == wxEVT_SCROLLWIN_PAGEUP) scroll_to(orientation, position - page);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN) scroll_to(orientation, position + page);
    else scroll_to(orientation, event.GetPosition());
}

void JobRunView::OnWheel(wxMouseEvent& event) {
    // The wheel goes along the job; with Shift, or a sideways wheel, down the rows.
    const int steps = event.GetWheelRotation() > 0 ? -1 : 1;
    // Either Shift or a sideways wheel selects the rows; both together cancel out and move along
    // the columns.
    const bool rows = event.ShiftDown() != (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL);
    if (rows) scroll_to(wxVERTICAL, static_cast<int>(first_row_) + 3 * steps);
    else scroll_to(wxHORIZONTAL, static_cast<int>(first_column_) + steps);
}

void JobRunView::OnLeftDown(wxMouseEvent& event) {
    const long k = column_at(event.GetPosition());
    // Only asks for the selection: selected_ changes at the next update(), once the job shows that
    // element.
    if (k >= 0 && on_select) on_select(static_cast<size_t>(k));
    event.Skip();
}
