// Putting a record's values into the value controls, and remembering what each
// control then holds. Showing an element and storing an edit both go through
// here, so a control always shows what is stored, and an event from a control
// that still holds what it was shown is told apart from an edit.
#pragma once

#include "plugin/panel/event_handler.h"

struct InstanceData;
class wxCheckBox;

// The spin of kValueOutputs[row] shows the record's value (clamped to its range
// by the toolkit); that is what it holds from now on.
void show_spin_value(EventHandler& panel, int row, const InstanceData& record);
void show_pulse_duration(EventHandler& panel, const InstanceData& record);
void show_serial_text(EventHandler& panel, int index, InstanceData& record);

// Whether the control still holds what the panel put there last.
bool spin_unchanged(EventHandler& panel, int row);
bool pulse_unchanged(EventHandler& panel);
bool serial_unchanged(EventHandler& panel, int index);

// The value a spin holds, typed text included: GTK takes typed text into the
// spin's value only when the spin commits it (Enter, focus loss).
int spin_entry_value(wxSpinCtrl* spin);

// Bits of EventHandler::typed_controls: a spin's row, then these.
constexpr int kPulseTypedBit = kValueOutputCount;
constexpr int kSerialTypedBit = kValueOutputCount + 1;  // + the serial index
constexpr int kTypedBitCount = kSerialTypedBit + kSerialOutputCount;

// The value control of a typed bit, null when its section was not built.
wxWindow* value_control_of(EventHandler& panel, int bit);

// Enable and tick a control only when that changes what it shows; a tick is
// remembered by box (EventHandler::shown_tick).
void enable_control(wxWindow* control, bool enabled);
void show_tick(EventHandler& panel, int box_index, wxCheckBox* box, bool ticked);
