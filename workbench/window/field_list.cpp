#include "workbench/window/field_list.h"

#include <utility>

FieldList::FieldList(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL) {}

void FieldList::show(std::vector<Row> rows) {
    const long count = static_cast<long>(rows.size());
    if (count != GetItemCount()) {
        const long chosen = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (chosen >= 0) SetItemState(chosen, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        rows_ = std::move(rows);
        SetItemCount(count);
        Refresh();
        return;
    }
    for (long row = 0; row < count; ++row)
        if (!(rows[row] == rows_[row])) RefreshItem(row);
    rows_ = std::move(rows);
}

wxString FieldList::OnGetItemText(long item, long column) const {
    if (item < 0 || item >= static_cast<long>(rows_.size())) return wxString();
    const Row& row = rows_[static_cast<size_t>(item)];
    return column == 0 ? row.offset : column == 1 ? row.name : row.value;
}
