/*
 * Builds wx events by hand and runs them through a control's handlers before returning. The
 * helpers all go through send_event, which sets the event object. Those that change a control set
 * its state first, because these wx setters emit no command event themselves and a handler may
 * read the control.
 */
#include "hostside/drive/toolkit_events.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

namespace {

void send_command(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetInt(value);
    send_event(control, event);
}

}  // namespace

bool send_event(wxWindow* control, wxEvent& event) {
    event.SetEventObject(control);
    return control->GetEventHandler()->ProcessEvent(event);
}

void click_button(wxButton* button) { send_command(button, wxEVT_BUTTON); }

void tick_check_box(wxCheckBox* box, bool ticked) {
    box->SetValue(ticked);
    // The bool becomes 0 or 1, the number wxCommandEvent::IsChecked looks at.
    send_command(box, wxEVT_CHECKBOX, ticked);
}

void click_check_box(wxCheckBox* box) { tick_check_box(box, !box->GetValue()); }

void choose_entry(wxComboBox* choice, int entry) {
    choice->SetSelection(entry);
    send_command(choice, wxEVT_COMBOBOX, entry);
}

void press_enter(wxWindow* control) { send_command(control, wxEVT_TEXT_ENTER); }

bool lose_focus(wxWindow* control) {
    wxFocusEvent event(wxEVT_KILL_FOCUS, control->GetId());
    send_event(control, event);
    return event.GetSkipped();
}

bool spin_step(wxSpinCtrl* spin) {
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetPosition(spin->GetValue());
    send_event(spin, event);
    return event.GetSkipped();
}
