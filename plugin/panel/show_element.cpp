// Puts a record into the built panel. `updating` stays set throughout, so the
// events that setting a control raises (wxTextCtrl::SetValue sends wxEVT_TEXT,
// disabling the focused control sends a focus loss) write nothing back.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include "plugin/panel/event_handler.h"
#include "plugin/panel/panel_outputs.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "plugin/panel/shown_values.h"

namespace {

void set_checked(wxCheckBox* box, bool checked) {
    if (box && box->IsChecked() != checked) box->SetValue(checked);
}

// A stored index of 9 or more (only a loaded image carries one) has no entry:
// the choice then shows none selected until the user picks a controller.
int choice_entry_of(unsigned controller_index) {
    return controller_index < kControllerCount ? static_cast<int>(controller_index) : wxNOT_FOUND;
}

// `updating` is cleared however the filling ends: a fill cut short by an
// exception must not leave the panel deaf to the user.
class UpdatingScope {
public:
    explicit UpdatingScope(EventHandler& panel) : panel_(panel) { panel_.updating = true; }
    ~UpdatingScope() { panel_.updating = false; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    EventHandler& panel_;
};

}  // namespace

void show_element(HostInstance* instance, uint32_t select_flags) {
    EventHandler* panel = g_panel;
    InstanceData* record = record_of(instance);
    if (!panel || !panel->controller_choice || !record) return;

    const UpdatingScope updating(*panel);
    panel->show_pending = nullptr;  // this showing is the one that waited

    panel->controller_choice->Enable(!(select_flags & VAXO_SELECT_CONTROLLER_LOCKED));
    panel->controller_choice->SetSelection(choice_entry_of(record->controller_index));

    for (int row = 0; row < kValueOutputCount; ++row)
        if (kValueOutputs[row].spin(*panel)) show_spin_value(*panel, row, *record);
    for (const ValueOutput& output : kValueOutputs) set_checked(output.check(*panel), record->output_flags & output.flag);

    for (int k = 0; k < kSerialOutputCount; ++k)
        if (kSerialOutputs[k].text(*panel)) show_serial_text(*panel, k, *record);

    for (const BitGroup& group : kBitGroups) set_checked(group.check(*panel), record->output_flags & group.flag);
    for (const SerialOutput& serial : kSerialOutputs) set_checked(serial.check(*panel), record->output_flags & serial.flag);

    set_checked(panel->pulse_check, record->pulse_flags & PULSE_ENABLED);
    show_pulse_duration(*panel, *record);

    panel->UpdateAvailability();
}
