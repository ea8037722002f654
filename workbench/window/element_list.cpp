/*
 * Keeps the list control in step with the job model. refresh() compares the control's row count
 * and the last highlighted row, selected_, with the model, then repaints; the control fetches its
 * texts through OnGetItemText and row_text. After show_job(), refresh() is needed before the new
 * job's rows appear.
 */
#include "workbench/window/element_list.h"

#include "hostside/job/job_model.h"

ElementList::ElementList(wxWindow* parent, const wxSize& size)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_NO_HEADER) {
    AppendColumn(wxString());
    Bind(wxEVT_SIZE, &ElementList::fit_column, this);
}

void ElementList::fit_column(wxSizeEvent& event) {
    SetColumnWidth(0, std::max(GetClientSize().x, 20));
    event.Skip();
}

wxString ElementList::row_text(long row) const {
    if (!job_ || row < 0 || row >= static_cast<long>(job_->elements().size())) return wxString();
    const wxString name = wxString::FromUTF8(job_->elements()[static_cast<size_t>(row)]->name);
    return job_->element_changed(static_cast<size_t>(row)) ? "* " + name : name;
}

wxString ElementList::OnGetItemText(long item, long) const { return row_text(item); }

void ElementList::refresh() {
    const long count = job_ ? static_cast<long>(job_->elements().size()) : 0;
    if (GetItemCount() != count) SetItemCount(count);
    const long row = job_ ? job_->shown_row() : -1;
    if (row != selected_) {
        // The old row may have gone with a shorter list, so it is unmarked only if it still
        // exists.
        if (selected_ >= 0 && selected_ < count) SetItemState(selected_, 0, wxLIST_STATE_SELECTED);
        // Stored before SetItemState, whose selection event may reach handlers that ask
        // GetSelection().
        selected_ = row;
        if (row >= 0) {
            SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            EnsureVisible(row);
        }
    }
    Refresh();  // the rows on screen ask for their texts again
}
