#include "plugin/panel/shown_values.h"

#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include "plugin/panel/panel_outputs.h"
#include <vaxo/qeltwx.h>

namespace {

// The control holds what the panel put there: nothing typed, nothing unknown.
void note_shown(EventHandler& panel, int bit) {
    panel.typed_controls &= ~(1u << bit);
    panel.unsure_controls &= ~(1u << bit);
}

}  // namespace

void show_spin_value(EventHandler& panel, int row, const InstanceData& record) {
    const ValueOutput& output = kValueOutputs[row];
    wxSpinCtrl* spin = output.spin(panel);
    spin->SetValue(static_cast<int>(read_field(record, output.value)));
    panel.shown_spin_value[row] = spin->GetValue();
    note_shown(panel, row);
}

void show_pulse_duration(EventHandler& panel, const InstanceData& record) {
    panel.pulse_duration_ctrl->SetValue(static_cast<double>(record.pulse_duration_us) / 1000.0);
    panel.shown_pulse_text = panel.pulse_duration_ctrl->GetValue();
    panel.pulse_shown = true;
    panel.shown_pulse_us = record.pulse_duration_us;
    note_shown(panel, kPulseTypedBit);
}

void show_serial_text(EventHandler& panel, int index, InstanceData& record) {
    const SerialOutput& serial = kSerialOutputs[index];
    qeltTextCtrl* text = serial.text(panel);
    wxString shown;
    qelt_unicode_charToStringASCII(serial_text_of(record, serial), kSerialTextMax, &shown);
    // Rewriting an equal text would only move the caret of a user still in the
    // field. ChangeValue: the panel's own writing is no typing.
    if (text->GetValue() != shown) text->ChangeValue(shown);
    panel.shown_serial_text[index] = text->GetValue();
    note_shown(panel, kSerialTypedBit + index);
}

bool spin_unchanged(EventHandler& panel, int row) {
    return spin_entry_value(kValueOutputs[row].spin(panel)) == panel.shown_spin_value[row];
}

bool pulse_unchanged(EventHandler& panel) {
    return panel.pulse_duration_ctrl->GetValue() == panel.shown_pulse_text;
}

bool serial_unchanged(EventHandler& panel, int index) {
    return kSerialOutputs[index].text(panel)->GetValue() == panel.shown_serial_text[index];
}

int spin_entry_value(wxSpinCtrl* spin) {
    long typed = 0;
    wxString text = spin->GetTextValue();
    text.Trim(true).Trim(false);
    // Text that is no number is what GTK throws away too: the spin keeps its value.
    if (!text.ToLong(&typed)) return spin->GetValue();
    if (typed < spin->GetMin()) return spin->GetMin();
    if (typed > spin->GetMax()) return spin->GetMax();
    return static_cast<int>(typed);
}

wxWindow* value_control_of(EventHandler& panel, int bit) {
    if (bit < kValueOutputCount) return kValueOutputs[bit].spin(panel);
    if (bit == kPulseTypedBit) return panel.pulse_duration_ctrl;
    return kSerialOutputs[bit - kSerialTypedBit].text(panel);
}

void enable_control(wxWindow* control, bool enabled) {
    if (control->IsThisEnabled() != enabled) control->Enable(enabled);
}

void show_tick(EventHandler& panel, int box_index, wxCheckBox* box, bool ticked) {
    int8_t& shown = panel.shown_tick[box_index];
    if (shown == static_cast<int8_t>(ticked)) return;
    // Not known yet (a panel just built): read once rather than write.
    if (shown >= 0 || box->IsChecked() != ticked) box->SetValue(ticked);
    shown = static_cast<int8_t>(ticked);
}
