/*
 * Holds the row texts that the control asks for while painting. show() either resets the list,
 * when the row count differs, or repaints just the rows that differ.
 */
#include "workbench/window/field_list.h"

#include <utility>

FieldList::FieldList(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL) {}

void FieldList::show(std::vector<Row> rows) {
    const long count = static_cast<long>(rows.size());
    if (count != GetItemCount()) {
        // chosen() points into rows_, so its index is taken before rows_ is replaced.
        if (const Row* was = chosen())
            SetItemState(was - rows_.data(), 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        rows_ = std::move(rows);
        SetItemCount(count);
        Refresh();
        return;
    }
    // Compared while rows_ is still the old set; the equal counts keep both indexes in range.
    for (long row = 0; row < count; ++row)
        if (!(rows[row] == rows_[row])) RefreshItem(row);
    rows_ = std::move(rows);
}

const FieldList::Row* FieldList::chosen() const { return row(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)); }

const FieldList::Row* FieldList::row(long at) const {
    return at >= 0 && at < static_cast<long>(rows_.size()) ? &rows_[static_cast<size_t>(at)] : nullptr;
}

wxString FieldList::OnGetItemText(long item, long column) const {
    const Row* shown = row(item);
    if (!shown) return wxString();
    return column == 0 ? shown->offset : column == 1 ? shown->name : shown->value;
}
