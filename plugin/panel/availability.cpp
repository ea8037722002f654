// Brings the panel in line with the bound element and the controller it
// drives: every box shows its output's flag as the record holds it (the
// element sends what the panel shows); a box is usable only when that
// controller offers the output and does not occupy all of it; value controls
// follow their boxes; the bit buttons follow their groups. Nothing here writes
// into the record, and only controls whose state changes are touched.
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "plugin/panel/bit_group.h"
#include "plugin/panel/event_handler.h"
#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"
#include "plugin/panel/shown_values.h"
#include <vaxo/output_flags.h>
#include <vaxo/qeltwx.h>

void EventHandler::UpdateAvailability() {
    InstanceData* record = record_of(current_instance);
    if (!record) return;
    // An index of 9 or more names no controller: controller_table answers for it
    // with an all-zero block, so such an element sees an unconfigured controller.
    const unsigned controller = record->controller_index;
    const uint32_t flags = record->output_flags;

    for (int row = 0; row < kValueOutputCount; ++row) {
        const ValueOutput& output = kValueOutputs[row];
        wxCheckBox* box = output.check(*this);
        if (!box) continue;
        const bool available = output_available(controller, output.flag);
        const bool on = flags & output.flag;
        enable_control(box, available);
        show_tick(*this, row, box, on);
        enable_control(output.spin(*this), available && on);
    }
    for (int g = 0; g < kBitGroupCount; ++g) {
        const BitGroup& group = kBitGroups[g];
        wxCheckBox* box = group.check(*this);
        if (!box) continue;
        enable_control(box, !group.follows_controller || output_available(controller, group.flag));
        show_tick(*this, kValueOutputCount + g, box, flags & group.flag);
    }
    for (int k = 0; k < kSerialOutputCount; ++k) {
        const SerialOutput& serial = kSerialOutputs[k];
        wxCheckBox* box = serial.check(*this);
        if (!box) continue;
        show_tick(*this, kValueOutputCount + kBitGroupCount + k, box, flags & serial.flag);
        enable_control(serial.text(*this), flags & serial.flag);
    }
    if (pulse_check) {
        const bool pulse_on = record->pulse_flags & PULSE_ENABLED;
        show_tick(*this, kPulseBox, pulse_check, pulse_on);
        enable_control(pulse_duration_ctrl, pulse_on);
        enable_control(pulse_unit_label, pulse_on);
    }

    refresh_bit_groups(*this, *record);
}
