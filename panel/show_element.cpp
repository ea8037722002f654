// Puts a record into the built panel. `updating` stays set throughout, so the
// events that setting a control raises (wxTextCtrl::SetValue sends wxEVT_TEXT,
// disabling the focused control sends a focus loss) write nothing back.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include "event_handler.h"
#include "panel_outputs.h"
#include "plugin/output_flags.h"
#include "qeltwx.h"

namespace {

constexpr uint32_t kChoiceDisabled = 1u << 2;  // the one bit of select_flags that counts

void set_checked(wxCheckBox* box, bool checked) {
    if (box && box->IsChecked() != checked) box->SetValue(checked);
}

// A stored index of 9 or more (only a loaded image carries one) has no entry:
// the choice then shows none selected until the user picks a controller.
int choice_entry_of(unsigned controller_index) {
    return controller_index < kControllerCount ? static_cast<int>(controller_index) : wxNOT_FOUND;
}

}  // namespace

void show_element(HostInstance* instance, uint32_t select_flags) {
    EventHandler* panel = g_panel;
    InstanceData* record = record_of(instance);
    if (!panel || !panel->controller_choice || !record) return;

    panel->updating = true;

    panel->controller_choice->Enable(!(select_flags & kChoiceDisabled));
    panel->controller_choice->SetSelection(choice_entry_of(record->controller_index));

    for (const ValueOutput& output : kValueOutputs)
        if (wxSpinCtrl* spin = output.spin(*panel)) spin->SetValue(static_cast<int>(read_field(*record, output.value)));
    for (const ValueOutput& output : kValueOutputs) set_checked(output.check(*panel), record->output_flags & output.flag);

    for (const SerialOutput& serial : kSerialOutputs) {
        if (qeltTextCtrl* text = serial.text(*panel)) {
            wxString shown;
            qelt_unicode_charToStringASCII(serial_text_of(*record, serial), kSerialTextMax, &shown);
            text->SetValue(shown);
        }
    }

    for (const BitGroup& group : kBitGroups) set_checked(group.check(*panel), record->output_flags & group.flag);
    for (const SerialOutput& serial : kSerialOutputs) set_checked(serial.check(*panel), record->output_flags & serial.flag);

    set_checked(panel->pulse_check, record->pulse_flags & PULSE_ENABLED);
    panel->pulse_duration_ctrl->SetValue(static_cast<double>(record->pulse_duration_us) / 1000.0);

    panel->UpdateAvailability();
    panel->updating = false;
}
