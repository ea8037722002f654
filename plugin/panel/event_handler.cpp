#include "plugin/panel/event_handler.h"

#include <algorithm>
#include <wx/window.h>

#include "plugin/panel/panel_outputs.h"

EventHandler* g_panel = nullptr;

// The controls are the host window's. Destroying the wxEvtHandler base drops every
// connection made with this object as the sink, so an event from a control that
// outlives the controller reaches nothing.
EventHandler::~EventHandler() = default;

void EventHandler::ForgetControls() {
    controller_choice = nullptr;
    for (const ValueOutput& output : kValueOutputs) {
        output.check(*this) = nullptr;
        output.spin(*this) = nullptr;
    }
    for (const BitGroup& group : kBitGroups) {
        group.check(*this) = nullptr;
        std::fill_n(group.buttons(*this), group.width, nullptr);
    }
    for (const SerialOutput& serial : kSerialOutputs) {
        serial.check(*this) = nullptr;
        serial.text(*this) = nullptr;
    }
    pulse_check = nullptr;
    pulse_duration_ctrl = nullptr;
    pulse_unit_label = nullptr;
    typed_controls = 0;
    unsure_controls = 0;
    std::fill(std::begin(shown_tick), std::end(shown_tick), -1);
    for (auto& labels : shown_bit_label) std::fill(std::begin(labels), std::end(labels), -1);
    shown_choice_entry = -2;
    // A control built anew holds 0 and empty texts.
    std::fill(std::begin(shown_spin_value), std::end(shown_spin_value), 0);
    for (wxString& text : shown_serial_text) text.clear();
    shown_pulse_text.clear();
    pulse_shown = false;
    shown_pulse_us = 0;
}

void EventHandler::DropTypedText() {
    unsure_controls |= typed_controls;
    typed_controls = 0;
}

// A host should call vaxo_reset_gui before it destroys the window, but one that
// does not must not leave the next selection with pointers to freed controls.
// The window announces its end before its children go.
void EventHandler::OnPanelWindowDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();  // the host's own handlers still see it
    if (!panel_window || event.GetEventObject() != panel_window) return;  // a child's, passed up
    ForgetControls();
    panel_window = nullptr;
    panel_lost = true;
}
