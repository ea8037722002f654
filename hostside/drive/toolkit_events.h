// What the toolkit sends a control when a user acts on it, sent the same way:
// the event names the control as its object and goes to the control's own
// event handler, so the control's bindings (and its parents', where the event
// travels up) see it as they see a user's. Input that must come through the X
// server itself is the display's job (wxUIActionSimulator), not this.
#pragma once

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxEvent;
class wxSpinCtrl;
class wxWindow;

// Whether a handler processed the event.
bool send_event(wxWindow* control, wxEvent& event);

void click_button(wxButton* button);
// Ticks or clears the box, then tells it, as a click does.
void tick_check_box(wxCheckBox* box, bool ticked);
// A click on the box: it turns over.
void click_check_box(wxCheckBox* box);
// Selects the entry, then tells the choice.
void choose_entry(wxComboBox* choice, int entry);
void press_enter(wxWindow* control);
// The focus leaving the control. True when its handler let the toolkit's
// own handling of the focus run (Skip).
bool lose_focus(wxWindow* control);
// An arrow step of the spin, reported at the value the spin holds now. True
// when its handler let the toolkit's own handling run.
bool spin_step(wxSpinCtrl* spin);
