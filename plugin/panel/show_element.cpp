// Puts a record into the built panel. `updating` stays set throughout, so the
// events that setting a control raises (wxTextCtrl::SetValue sends wxEVT_TEXT,
// disabling the focused control sends a focus loss) write nothing back.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include <algorithm>

#include "plugin/panel/event_handler.h"
#include "plugin/panel/panel_outputs.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "plugin/panel/shown_values.h"
#include <vaxo/qeltwx.h>

namespace {

// The control may hold something else than the panel remembers putting there.
bool may_differ(const EventHandler& panel, int bit) {
    return (panel.typed_controls | panel.unsure_controls) & (1u << bit);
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

    // Each control is set only when it would show something else: showing the
    // element already shown changes nothing the user could see, and costs nothing.
    enable_control(panel->controller_choice, !(select_flags & VAXO_SELECT_CONTROLLER_LOCKED));
    const int entry = choice_entry_of(record->controller_index);
    if (panel->shown_choice_entry != entry) {
        panel->controller_choice->SetSelection(entry);
        panel->shown_choice_entry = entry;
    }

    for (int row = 0; row < kValueOutputCount; ++row) {
        const ValueOutput& output = kValueOutputs[row];
        if (!output.spin(*panel)) continue;
        const int shown = static_cast<int>(std::min<uint32_t>(read_field(*record, output.value), output.spin_max));
        if (may_differ(*panel, row) || panel->shown_spin_value[row] != shown) show_spin_value(*panel, row, *record);
    }
    for (int k = 0; k < kSerialOutputCount; ++k) {
        const SerialOutput& serial = kSerialOutputs[k];
        if (!serial.text(*panel)) continue;
        wxString stored;
        qelt_unicode_charToStringASCII(serial_text_of(*record, serial), kSerialTextMax, &stored);
        if (may_differ(*panel, kSerialTypedBit + k) || panel->shown_serial_text[k] != stored)
            show_serial_text(*panel, k, *record);
    }
    if (may_differ(*panel, kPulseTypedBit) || !panel->pulse_shown || panel->shown_pulse_us != record->pulse_duration_us)
        show_pulse_duration(*panel, *record);

    // The boxes' ticks follow the record there, with what is enabled.
    panel->UpdateAvailability();
}
