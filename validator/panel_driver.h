// Drives the plug-in's panel as a user would, from the host's side: the
// controls are found among the host window's children, and each action is
// the toolkit's own event for what a user does (a click, a typed value and
// Enter, a focus loss).
#pragma once

#include <string>
#include <vector>

#include "validator/check_context.h"

class wxWindow;

struct PanelControls {
    std::vector<wxWindow*> all;  // window order; bit buttons after their row's place
};

PanelControls find_controls(wxWindow* host_window);

// Every control's kind, enabled state and value, one per line: the panel
// state an --against run compares.
std::string control_states(const PanelControls& controls);

// What an action did, for the invariants.
enum class ActionEffect {
    edit,       // a user's change: one refresh callback, the record may change
    confirm,    // the shown value typed again and Enter: at most one refresh
    no_change,  // nothing changed in a control: the record must stay, at most one refresh
    none,       // no event reached the panel: the record must stay, no refresh
};

struct PanelAction {
    std::string label;        // for messages and the trace
    ActionEffect effect = ActionEffect::none;
    wxWindow* control = nullptr;
    int laser_port = 0;       // 1 or 2 when a laser port's box was clicked
};

// A random user action on an enabled control; false when none is enabled.
bool random_user_action(CheckContext& context, const PanelControls& controls, PanelAction& action);

