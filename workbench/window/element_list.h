// The job's elements as a virtual list: each row's text is asked of the job
// model when the row is drawn, so a change costs the rows on screen, never
// the rows in the job (the generic list control gives every row one height,
// so nothing is measured either).
#pragma once

#include <wx/listctrl.h>

class JobModel;

class ElementList : public wxListCtrl {
public:
    ElementList(wxWindow* parent, const wxSize& size);
    void show_job(const JobModel* job) { job_ = job; }
    // Follows the job after any change: row count, marks and names on screen,
    // the shown element as the selected row.
    void refresh();

    // What a row shows: "* " before the name of an element changed since the
    // job was saved or opened.
    wxString row_text(long row) const;
    // As a list box would answer, for the views' users.
    unsigned GetCount() const { return static_cast<unsigned>(GetItemCount()); }
    wxString GetString(unsigned row) const { return row_text(static_cast<long>(row)); }
    int GetSelection() const { return static_cast<int>(selected_); }

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    void fit_column(wxSizeEvent& event);
    const JobModel* job_ = nullptr;
    long selected_ = -1;
};
