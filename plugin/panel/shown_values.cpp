#include "plugin/panel/shown_values.h"

#include <wx/spinctrl.h>

#include "plugin/panel/panel_outputs.h"
#include <vaxo/qeltwx.h>

void show_spin_value(EventHandler& panel, int row, const InstanceData& record) {
    const ValueOutput& output = kValueOutputs[row];
    wxSpinCtrl* spin = output.spin(panel);
    spin->SetValue(static_cast<int>(read_field(record, output.value)));
    panel.shown_spin_value[row] = spin->GetValue();
}

void show_pulse_duration(EventHandler& panel, const InstanceData& record) {
    panel.pulse_duration_ctrl->SetValue(static_cast<double>(record.pulse_duration_us) / 1000.0);
    panel.shown_pulse_text = panel.pulse_duration_ctrl->GetValue();
}

void show_serial_text(EventHandler& panel, int index, InstanceData& record) {
    const SerialOutput& serial = kSerialOutputs[index];
    qeltTextCtrl* text = serial.text(panel);
    wxString shown;
    qelt_unicode_charToStringASCII(serial_text_of(record, serial), kSerialTextMax, &shown);
    // Rewriting an equal text would only move the caret of a user still in the field.
    if (text->GetValue() != shown) text->SetValue(shown);
    panel.shown_serial_text[index] = text->GetValue();
}

bool spin_unchanged(EventHandler& panel, int row) {
    return kValueOutputs[row].spin(panel)->GetValue() == panel.shown_spin_value[row];
}

bool pulse_unchanged(EventHandler& panel) {
    return panel.pulse_duration_ctrl->GetValue() == panel.shown_pulse_text;
}

bool serial_unchanged(EventHandler& panel, int index) {
    return kSerialOutputs[index].text(panel)->GetValue() == panel.shown_serial_text[index];
}
