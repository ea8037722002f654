// The decoded packet's fields as a virtual list: the rows' texts are kept
// here and asked for when a row is drawn, so showing the next packet costs
// the rows that changed on screen, and the control keeps no item, cell or
// line layout of its own to rewrite.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/listctrl.h>

class FieldList : public wxListCtrl {
public:
    struct Row {
        wxString offset, name, value;
        uint32_t at = 0, size = 0;  // the field's bytes in the packet; none for the result's rows
        bool operator==(const Row& other) const {
            return offset == other.offset && name == other.name && value == other.value && at == other.at &&
                   size == other.size;
        }
    };

    explicit FieldList(wxWindow* parent);
    // Shows `rows`. The chosen row stays chosen while the rows stay as many;
    // when their number changes, none is chosen.
    void show(std::vector<Row> rows);
    // The chosen row, or null.
    const Row* chosen() const;
    // Row `at`, or null.
    const Row* row(long at) const;

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    std::vector<Row> rows_;
};
