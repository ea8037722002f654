// Finds the plug-in's controls in the host window the way a user sees them:
// by their labels and their places in the window's sizer. The workbench never
// reaches into the plug-in's own objects.
#pragma once

#include <vector>

#include <wx/string.h>

class wxButton;
class wxCheckBox;
class wxWindow;

struct BitGroupView {
    wxCheckBox* check = nullptr;
    std::vector<wxButton*> buttons;  // left to right, top row first: highest bit first
};

// The check box labelled `label` that has rows of bit buttons below it. False
// when the window holds no such group.
bool find_bit_group(wxWindow* host_window, const wxString& label, BitGroupView& group);

// Every check box of the panel, in the window's order.
std::vector<wxCheckBox*> panel_check_boxes(wxWindow* host_window);
