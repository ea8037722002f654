/*
 * Locates controls in the host window through its child list and sizer. find_bit_group walks the
 * check boxes that panel_check_boxes collects, in child order, and asks rows_below for the buttons
 * under each one with the wanted label. Only a box that yields buttons becomes the result.
 */
#include "workbench/window/panel_probe.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>

namespace {

// Direct children only, in child order; a button nested deeper is not found.
std::vector<wxButton*> buttons_of(wxWindow* row) {
    std::vector<wxButton*> buttons;
    for (wxWindow* child : row->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child)) buttons.push_back(button);
    return buttons;
}

// The rows of bit buttons directly below the check box, by grid position;
// without a grid-bag sizer, the row panels that follow it among the children.
std::vector<wxButton*> rows_below(wxWindow* host_window, wxCheckBox* check) {
    std::vector<wxButton*> buttons;
    if (auto* grid = dynamic_cast<wxGridBagSizer*>(host_window->GetSizer())) {
        const wxGBPosition at = grid->GetItemPosition(check);
        if (at.GetRow() < 0) return buttons;  // not in this grid
        // Column 0 alone is examined, and the first row without a panel there ends the group.
        // Panels in rows 3 and 4 under a box in row 2 are taken; with row 5 empty, a panel in row
        // 6 is not.
        for (int row = at.GetRow() + 1;; ++row) {
            wxGBSizerItem* item = grid->FindItemAtPosition(wxGBPosition(row, 0));
            auto* panel = item ? dynamic_cast<wxPanel*>(item->GetWindow()) : nullptr;
            if (!panel) break;
            const std::vector<wxButton*> row_buttons = buttons_of(panel);
            buttons.insert(buttons.end(), row_buttons.begin(), row_buttons.end());
        }
        return buttons;
    }
    const wxWindowList& children = host_window->GetChildren();
    auto it = children.Find(check);
    if (!it) return buttons;
    // The panels must follow the box without a gap: the next check box or other control ends the
    // group.
    for (it = it->GetNext(); it; it = it->GetNext()) {
        auto* panel = dynamic_cast<wxPanel*>(it->GetData());
        if (!panel) break;
        const std::vector<wxButton*> row_buttons = buttons_of(panel);
        buttons.insert(buttons.end(), row_buttons.begin(), row_buttons.end());
    }
    return buttons;
}

}  // namespace

std::vector<wxCheckBox*> panel_check_boxes(wxWindow* host_window) {
    std::vector<wxCheckBox*> boxes;
    for (wxWindow* child : host_window->GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) boxes.push_back(box);
    return boxes;
}

// On false, `group` is left as the caller passed it.
bool find_bit_group(wxWindow* host_window, const wxString& label, BitGroupView& group) {
    for (wxCheckBox* box : panel_check_boxes(host_window)) {
        if (box->GetLabel() != label) continue;
        std::vector<wxButton*> buttons = rows_below(host_window, box);
        if (buttons.empty()) continue;  // a laser port's value row carries the same label
        group.check = box;
        group.buttons = std::move(buttons);
        return true;
    }
    return false;
}
