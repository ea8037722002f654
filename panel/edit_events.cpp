// Every user action in the panel lands in OnControlEvent, which writes it straight
// into the shown element's record, makes that record the template for new
// elements, re-applies the availability rules and tells the host.
#include <cmath>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include "bit_group.h"
#include "event_handler.h"
#include "panel_outputs.h"
#include "plugin/output_flags.h"
#include "qeltwx.h"

namespace {

constexpr double kPulseMinMs = 0.001;
constexpr double kPulseMaxMs = 10000.0;

template <typename Control>
bool is(const Control* control, int id) {
    return control && control->GetId() == id;
}

void set_flag(uint32_t& flags, uint32_t flag, bool on) {
    flags = on ? (flags | flag) : (flags & ~flag);
}

// Milliseconds to microseconds, rounded half away from zero: 1.001 ms is
// 1000.9999999999999 us in double precision and must still give 1001.
uint32_t pulse_microseconds(double milliseconds) {
    const double us = milliseconds * 1000.0;
    const double rounded = us >= 0 ? us + 0.5 : us - 0.5;
    return static_cast<uint32_t>(static_cast<int32_t>(rounded));
}

// A box of a laser port first clears the port's other mode, so the panel never
// sets both modes of one port.
void apply_check_box(InstanceData& record, wxCheckBox* box, uint32_t flag, uint32_t other_mode_flag) {
    record.output_flags &= ~other_mode_flag;
    set_flag(record.output_flags, flag, box->IsChecked());
}

// The edit table: the change of the one control whose identifier is `id`.
// False when no control of the table has it.
bool apply_edit(EventHandler& panel, InstanceData& record, int id) {
    if (is(panel.controller_choice, id)) {
        const int entry = panel.controller_choice->GetSelection();
        if (entry >= 0 && entry < kControllerCount) record.controller_index = static_cast<uint8_t>(entry);
        return true;
    }
    for (const ValueOutput& output : kValueOutputs) {
        if (wxCheckBox* box = output.check(panel); is(box, id)) {
            apply_check_box(record, box, output.flag, output.other_mode_flag);
            return true;
        }
        if (wxSpinCtrl* spin = output.spin(panel); is(spin, id)) {
            write_field(record, output.value, static_cast<uint32_t>(spin->GetValue()));
            return true;
        }
    }
    for (const BitGroup& group : kBitGroups) {
        if (wxCheckBox* box = group.check(panel); is(box, id)) {
            apply_check_box(record, box, group.flag, group.other_mode_flag);
            return true;
        }
    }
    for (const SerialOutput& serial : kSerialOutputs) {
        if (wxCheckBox* box = serial.check(panel); is(box, id)) {
            set_flag(record.output_flags, serial.flag, box->IsChecked());
            return true;
        }
        if (qeltTextCtrl* text = serial.text(panel); is(text, id)) {
            qelt_unicode_stringToCharASCII(text->GetValue(), serial_text_of(record, serial), kSerialTextMax);
            return true;
        }
    }
    if (is(panel.pulse_check, id)) {
        set_flag(record.pulse_flags, PULSE_ENABLED, panel.pulse_check->IsChecked());
        return true;
    }
    if (is(panel.pulse_duration_ctrl, id)) {
        record.pulse_duration_us = pulse_microseconds(panel.pulse_duration_ctrl->GetValue(kPulseMinMs, kPulseMaxMs));
        return true;
    }
    return false;
}

}  // namespace

void EventHandler::OnControlEvent(wxCommandEvent& event) {
    if (updating) return;
    HostInstance* instance = current_instance;
    InstanceData* record = record_of(instance);
    if (!record) return;

    if (!apply_edit(*this, *record, event.GetId())) click_bit_button(*this, *record, event.GetId());

    copy_persisted(g_element_template, *record);
    UpdateAvailability();
    if (record->refresh_callback) record->refresh_callback(instance->refresh_context, instance);
}

void EventHandler::OnKillFocus(wxFocusEvent& event) {
    if (updating) return;
    wxCommandEvent forwarded(wxEVT_NULL, event.GetId());
    OnControlEvent(forwarded);
    // The toolkit's own handling of the focus loss still has to run.
    event.Skip();
}

void EventHandler::OnSpinChanged(wxSpinEvent& event) {
    if (updating) return;
    wxCommandEvent forwarded(wxEVT_NULL, event.GetId());
    OnControlEvent(forwarded);
}
