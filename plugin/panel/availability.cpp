// Brings the panel in line with the controller the bound element drives: an
// output's box is usable only when that controller offers the output and does
// not occupy all of it; value controls follow their boxes; the bit buttons
// follow their groups. Only controls whose state changes are touched (wx itself
// skips an Enable to the current state).
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "plugin/panel/bit_group.h"
#include "plugin/panel/event_handler.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"
#include <vaxo/qeltwx.h>

namespace {

// An unusable box is disabled; `uncheck` also clears its tick.
void apply_rule(wxCheckBox* box, unsigned controller_index, uint32_t flag, bool uncheck) {
    const bool available = output_available(controller_index, flag);
    box->Enable(available);
    if (!available && uncheck && box->IsChecked()) box->SetValue(false);
}

}  // namespace

void EventHandler::UpdateAvailability() {
    InstanceData* record = record_of(current_instance);
    if (!record) return;
    // An index of 9 or more names no controller: controller_table answers for it
    // with an all-zero block, so such an element sees an unconfigured controller.
    const unsigned controller = record->controller_index;

    if (pulse_check) {
        const bool pulse_on = pulse_check->IsChecked();
        pulse_duration_ctrl->Enable(pulse_on);
        pulse_unit_label->Enable(pulse_on);
    }

    for (const ValueOutput& output : kValueOutputs)
        if (wxCheckBox* box = output.check(*this)) apply_rule(box, controller, output.flag, true);
    for (const BitGroup& group : kBitGroups)
        if (wxCheckBox* box = group.check(*this); box && group.follows_controller)
            apply_rule(box, controller, group.flag, false);

    for (const ValueOutput& output : kValueOutputs)
        if (wxSpinCtrl* spin = output.spin(*this)) spin->Enable(output.check(*this)->IsChecked());
    for (const SerialOutput& serial : kSerialOutputs)
        if (qeltTextCtrl* text = serial.text(*this)) text->Enable(serial.check(*this)->IsChecked());

    refresh_bit_groups(*this, *record);
}
