/*
 * Plays the part of a user at the plug-in's panel. find_controls collects the widgets into a list,
 * and random_user_action draws a usable one from it, puts a value into it and has the
 * toolkit_events helpers raise the matching event. A control's index in that list identifies it in
 * action labels and in the text of control_states, so both need the same list. Choices come from
 * the CheckContext in sequence, so an added or reordered draw changes the actions that follow it
 * for a given seed.
 */
#include "validator/panel_driver.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "hostside/drive/toolkit_events.h"
#include <vaxo/qeltwx.h>

namespace {

// Both tests are needed, since a hidden control can still be enabled and a user can reach neither
// a hidden nor a disabled one.
bool usable(wxWindow* control) { return control->IsEnabled() && control->IsShown(); }

// The order of the casts matters: qeltFloatCtrl is tested before wxTextCtrl because it is handled
// as a text control elsewhere here and would otherwise be named as one. The index keeps two
// controls of the same kind apart, as in "check box #3 'Laserport 1 (8 Bit)'".
std::string name_of(wxWindow* control, size_t index) {
    std::string kind = "control";
    wxString text;
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) kind = "check box", text = box->GetLabel();
    else if (dynamic_cast<wxComboBox*>(control)) kind = "controller choice";
    else if (dynamic_cast<wxSpinCtrl*>(control)) kind = "spin control";
    else if (dynamic_cast<qeltFloatCtrl*>(control)) kind = "number control";
    else if (dynamic_cast<wxTextCtrl*>(control)) kind = "text control";
    else if (auto* button = dynamic_cast<wxButton*>(control)) {
        kind = "bit button";
        // The button's label serves as its value in control_states, so the name takes the tooltip
        // instead and stays free of that state.
        if (wxToolTip* tip = button->GetToolTip()) text = tip->GetTip();
    }
    std::string out = kind + " #" + std::to_string(index);
    if (!text.empty()) out += " '" + text.utf8_string() + "'";
    return out;
}

// A text of up to 200 characters with the markers a user would type.
wxString random_text(CheckContext& context) {
    // "[cr]" and the unclosed "[CR" are near misses: resolve_markers in the record model replaces
    // the exact markers alone, so these must come through as typed.
    static const char* const pieces[] = {"[CR]", "[LF]", "[cr]", "[CR", "A", "b", "7", " ", "-", "Z~"};
    wxString text;
    // Zero to eleven pieces of at most four characters give 44 characters at the longest, and none
    // when the draw is 0. The full 200 is reached by the one text in eight that is replaced below.
    const uint32_t parts = context.random(12);
    for (uint32_t i = 0; i < parts; ++i) text += pieces[context.random(10)];
    if (context.random(8) == 0) text = wxString('x', 200);
    return text.Left(200);
}

// Writes nothing to the control, so the focus event is the whole action, and replaces the edit
// effect that random_user_action set beforehand.
void leave_unchanged(wxWindow* control, const std::string& name, PanelAction& action) {
    action.label = "focus leaves the " + name + " unchanged";
    action.effect = ActionEffect::no_change;
    lose_focus(control);
}

// Typing ends with Enter or with the focus moving on. The same value again is
// a store only when Enter confirms it.
void finish_typing(wxWindow* control, const std::string& shown, const std::string& name, bool enter, bool unchanged,
                   PanelAction& action) {
    // A changed value keeps the edit effect set by the caller. The caller must have put the value
    // into the control already, because the event raised below is what announces it.
    if (unchanged) action.effect = enter ? ActionEffect::confirm : ActionEffect::no_change;
    action.label = "type " + shown + " into the " + name + (enter ? " and press Enter" : " and leave it");
    if (enter) press_enter(control);
    else lose_focus(control);
}

// Recognises a laser port by the exact text of its label, so a reworded label gives 0, the same as
// for a control that is no laser port box.
int laser_port_of(wxWindow* control) {
    auto* box = dynamic_cast<wxCheckBox*>(control);
    if (!box) return 0;
    if (box->GetLabel() == "Laserport 1 (8 Bit)") return 1;
    if (box->GetLabel() == "Laserport 2 (8 Bit)") return 2;
    return 0;
}

}  // namespace

// Looks two levels deep: a child panel is a row of which just the buttons are taken, and other
// input controls are taken from the host window directly. The pointers are borrowed from the
// window tree, so the list must not outlive those windows.
PanelControls find_controls(wxWindow* host_window) {
    PanelControls controls;
    for (wxWindow* child : host_window->GetChildren()) {
        if (dynamic_cast<wxPanel*>(child)) {
            for (wxWindow* inner : child->GetChildren())
                if (dynamic_cast<wxButton*>(inner)) controls.all.push_back(inner);
        } else if (dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxComboBox*>(child) ||
                   dynamic_cast<wxSpinCtrl*>(child) || dynamic_cast<wxTextCtrl*>(child)) {
            controls.all.push_back(child);
        }
    }
    return controls;
}

// Disabled and hidden controls are listed too. A number control goes through the text branch and
// so appears as the text it shows, and a choice with nothing selected appears as "entry -1".
std::string control_states(const PanelControls& controls) {
    std::string out;
    for (size_t i = 0; i < controls.all.size(); ++i) {
        wxWindow* control = controls.all[i];
        wxString value;
        if (auto* box = dynamic_cast<wxCheckBox*>(control)) value = box->GetValue() ? "checked" : "unchecked";
        else if (auto* choice = dynamic_cast<wxComboBox*>(control)) value.Printf("entry %d", choice->GetSelection());
        else if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) value.Printf("%d", spin->GetValue());
        else if (auto* text = dynamic_cast<wxTextCtrl*>(control)) value = "\"" + text->GetValue() + "\"";
        else if (auto* button = dynamic_cast<wxButton*>(control)) value = button->GetLabel();
        out += name_of(control, i) + (control->IsEnabled() ? " enabled " : " disabled ") + value.utf8_string() + "\n";
    }
    return out;
}

// Also returns false when the drawn control is a choice with fewer than two entries, even if other
// controls are usable; `action` has been filled in part by then.
bool random_user_action(CheckContext& context, const PanelControls& controls, PanelAction& action) {
    std::vector<size_t> enabled;
    for (size_t i = 0; i < controls.all.size(); ++i)
        if (usable(controls.all[i])) enabled.push_back(i);
    if (enabled.empty()) return false;
    const size_t at = enabled[context.random(static_cast<uint32_t>(enabled.size()))];
    wxWindow* control = controls.all[at];
    const std::string name = name_of(control, at);
    // Every action starts as an edit; the branches below lower the effect where the control's
    // value stays the same.
    action = {"", ActionEffect::edit, control, laser_port_of(control)};

    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        action.label = "click " + name;
        click_check_box(box);
    } else if (auto* choice = dynamic_cast<wxComboBox*>(control)) {
        // The toolkit reports a choice only when it changes.
        const int count = static_cast<int>(choice->GetCount());
        if (count < 2) return false;
        // Draws among the other entries and steps over the current one. With 4 entries and entry 1
        // selected the draw is 0 to 2: 0 stays, 1 becomes 2 and 2 becomes 3.
        int entry = static_cast<int>(context.random(static_cast<uint32_t>(count - 1)));
        if (entry >= choice->GetSelection()) ++entry;
        action.label = "choose entry " + std::to_string(entry) + " of the " + name;
        choose_entry(choice, entry);
    } else if (auto* button = dynamic_cast<wxButton*>(control)) {
        // The label is composed before the click, so it quotes what the button showed when it was
        // pressed.
        action.label = "click " + name + " showing '" + button->GetLabel().utf8_string() + "'";
        click_button(button);
    } else if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) {
        // 0 leaves the control alone, 1 is an arrow step, 2 types and presses Enter, 3 types and
        // moves the focus away.
        const uint32_t how = context.random(4);
        if (how == 0) {
            leave_unchanged(spin, name, action);
            return true;
        }
        const int span = spin->GetMax() - spin->GetMin() + 1;
        int value = spin->GetMin() + static_cast<int>(context.random(static_cast<uint32_t>(span)));
        // An arrow step has to change the value, so a draw equal to the current one moves up by
        // one, or from the maximum round to the minimum: in a range of 0 to 7, 7 becomes 0.
        if (how == 1 && value == spin->GetValue()) value = value == spin->GetMax() ? spin->GetMin() : value + 1;
        const bool unchanged = value == spin->GetValue();
        if (how == 1) {  // an arrow step: the toolkit reports changes only
            if (unchanged) action.effect = ActionEffect::no_change;  // a spin of one value
            // Setting a spin control from code raises no event, so the panel hears of the value
            // through spin_step.
            spin->SetValue(value);
            action.label = "spin the " + name + " to " + std::to_string(value);
            spin_step(spin);
        } else {
            spin->SetValue(wxString::Format("%d", value));
            finish_typing(spin, std::to_string(value), name, how == 2, unchanged, action);
        }
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
        const uint32_t how = context.random(3);
        if (how == 0) {
            leave_unchanged(text, name, action);
            return true;
        }
        // The pulse duration takes milliseconds; the serial texts take text.
        wxString typed;
        // The draw gives 0.001 to 10000.000 in steps of 0.001, written with a decimal point
        // whatever the locale.
        if (dynamic_cast<qeltFloatCtrl*>(text))
            typed = wxString::FromCDouble((1 + context.random(10000000)) / 1000.0, 3);
        else
            typed = random_text(context);
        const bool unchanged = typed == text->GetValue();
        // ChangeValue sends no text event, unlike SetValue on a text control, so the Enter or
        // focus loss in finish_typing is what reports the new text.
        text->ChangeValue(typed);
        finish_typing(text, "\"" + typed.utf8_string() + "\"", name, how == 1, unchanged, action);
    }
    return true;
}
