// Every user action in the panel lands in OnControlEvent, which writes it straight
// into the shown element's record, makes that record the template for new
// elements, re-applies the availability rules and tells the host. An event that
// carries no edit (a value control left as it was shown) does none of that.
#include <cmath>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/weakref.h>

#include "plugin/panel/bit_group.h"
#include "plugin/panel/event_handler.h"
#include "plugin/panel/panel_outputs.h"
#include <vaxo/output_flags.h>
#include <vaxo/qeltwx.h>
#include "plugin/panel/shown_values.h"

namespace {

int g_refresh_callbacks_running = 0;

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
// The user's click ticked or cleared the box itself: the panel notes it.
void apply_check_box(EventHandler& panel, int box_index, InstanceData& record, wxCheckBox* box, uint32_t flag,
                     uint32_t other_mode_flag) {
    const bool checked = box->IsChecked();
    panel.shown_tick[box_index] = checked;
    record.output_flags &= ~other_mode_flag;
    set_flag(record.output_flags, flag, checked);
}

enum class Edit {
    applied,    // a control of the edit table changed the record (or was clicked)
    unchanged,  // a value control still holds what it showed: the user edited nothing
    no_control, // no control of the table has the identifier
};

// The edit table: the change of the one control whose identifier is `id`.
// A value control stores only a value that differs from what it was shown (or
// stored last), and then shows what was stored: one typed value, one store,
// whichever of Enter, spin step and focus loss reports it, and in whatever order.
Edit apply_edit(EventHandler& panel, InstanceData& record, int id) {
    if (is(panel.controller_choice, id)) {
        const int entry = panel.controller_choice->GetSelection();
        panel.shown_choice_entry = entry;
        if (entry >= 0 && entry < kControllerCount) record.controller_index = static_cast<uint8_t>(entry);
        return Edit::applied;
    }
    for (int row = 0; row < kValueOutputCount; ++row) {
        const ValueOutput& output = kValueOutputs[row];
        if (wxCheckBox* box = output.check(panel); is(box, id)) {
            apply_check_box(panel, row, record, box, output.flag, output.other_mode_flag);
            return Edit::applied;
        }
        if (wxSpinCtrl* spin = output.spin(panel); is(spin, id)) {
            if (spin_unchanged(panel, row)) return Edit::unchanged;
            write_field(record, output.value, static_cast<uint32_t>(spin_entry_value(spin)));
            show_spin_value(panel, row, record);
            return Edit::applied;
        }
    }
    for (int g = 0; g < kBitGroupCount; ++g) {
        const BitGroup& group = kBitGroups[g];
        if (wxCheckBox* box = group.check(panel); is(box, id)) {
            apply_check_box(panel, kValueOutputCount + g, record, box, group.flag, group.other_mode_flag);
            return Edit::applied;
        }
    }
    for (int k = 0; k < kSerialOutputCount; ++k) {
        const SerialOutput& serial = kSerialOutputs[k];
        if (wxCheckBox* box = serial.check(panel); is(box, id)) {
            apply_check_box(panel, kValueOutputCount + kBitGroupCount + k, record, box, serial.flag, 0);
            return Edit::applied;
        }
        if (qeltTextCtrl* text = serial.text(panel); is(text, id)) {
            if (serial_unchanged(panel, k)) return Edit::unchanged;
            qelt_unicode_stringToCharASCII(text->GetValue(), serial_text_of(record, serial), kSerialTextMax);
            show_serial_text(panel, k, record);
            return Edit::applied;
        }
    }
    if (is(panel.pulse_check, id)) {
        const bool checked = panel.pulse_check->IsChecked();
        panel.shown_tick[EventHandler::kPulseBox] = checked;
        set_flag(record.pulse_flags, PULSE_ENABLED, checked);
        return Edit::applied;
    }
    if (is(panel.pulse_duration_ctrl, id)) {
        if (pulse_unchanged(panel)) return Edit::unchanged;
        record.pulse_duration_us = pulse_microseconds(panel.pulse_duration_ctrl->GetValue(kPulseMinMs, kPulseMaxMs));
        show_pulse_duration(panel, record);
        return Edit::applied;
    }
    return Edit::no_control;
}

// A spin whose field an edit of another control changed (a laser port's bit
// buttons write its whole value) shows the new value, so that it never holds a
// stale one that a later edit of it could write back. The spin that made the
// edit already shows what it stored.
void show_changed_values(EventHandler& panel, const InstanceData& record, const InstanceData& before) {
    for (int row = 0; row < kValueOutputCount; ++row) {
        const ValueOutput& output = kValueOutputs[row];
        const uint32_t value = read_field(record, output.value);
        if (output.spin(panel) && value != read_field(before, output.value) &&
            static_cast<uint32_t>(panel.shown_spin_value[row]) != value)
            show_spin_value(panel, row, record);
    }
}

// After an edit changed the record: the template, the availability rules,
// then the host. The callback may do anything the host may do (select, load,
// reset the panel, destroy the controls), so nothing is touched after it.
void finish_edit(EventHandler& panel, HostInstance* instance, InstanceData& record) {
    copy_persisted(g_element_template, record);
    panel.UpdateAvailability();
    if (!record.refresh_callback) return;
    ++g_refresh_callbacks_running;
    record.refresh_callback(instance->refresh_context, instance);
    --g_refresh_callbacks_running;
}

// The typed bit of the value control with identifier `id`, or -1.
int typed_bit_of(EventHandler& panel, int id) {
    for (int bit = 0; bit < kTypedBitCount; ++bit)
        if (wxWindow* control = value_control_of(panel, bit); control && control->GetId() == id) return bit;
    return -1;
}

// An event the panel ignores may still have changed its control (a box the
// user ticked, a value typed and committed with Enter while no element was
// shown): what the panel remembers of that control is forgotten, so the next
// showing sets it again.
void forget_shown_state(EventHandler& panel, int id) {
    if (const int bit = typed_bit_of(panel, id); bit >= 0) panel.unsure_controls |= 1u << bit;
    if (panel.controller_choice && panel.controller_choice->GetId() == id) panel.shown_choice_entry = -2;
    for (int row = 0; row < kValueOutputCount; ++row)
        if (is(kValueOutputs[row].check(panel), id)) panel.shown_tick[row] = -1;
    for (int g = 0; g < kBitGroupCount; ++g)
        if (is(kBitGroups[g].check(panel), id)) panel.shown_tick[kValueOutputCount + g] = -1;
    for (int k = 0; k < kSerialOutputCount; ++k)
        if (is(kSerialOutputs[k].check(panel), id)) panel.shown_tick[kValueOutputCount + kBitGroupCount + k] = -1;
    if (is(panel.pulse_check, id)) panel.shown_tick[EventHandler::kPulseBox] = -1;
}

}  // namespace

bool in_refresh_callback() { return g_refresh_callbacks_running > 0; }

void EventHandler::OnControlEvent(wxCommandEvent& event) {
    HostInstance* instance = current_instance;
    InstanceData* record = record_of(instance);
    // While a showing waits, the events still arriving belong to the gesture
    // whose edit was already stored.
    if (updating || show_pending || !record) {
        forget_shown_state(*this, event.GetId());
        return;
    }

    const InstanceData before = *record;
    const Edit edit = apply_edit(*this, *record, event.GetId());
    if (edit == Edit::unchanged) return;
    if (edit == Edit::no_control) click_bit_button(*this, *record, event.GetId());
    clear_masks_after_edit(*this, *record, before);
    show_changed_values(*this, *record, before);
    finish_edit(*this, instance, *record);
}

void EventHandler::CommitTypedText() {
    const uint32_t typed = typed_controls;
    HostInstance* instance = current_instance;
    InstanceData* record = record_of(instance);
    if (!typed || !record || updating || show_pending) {
        DropTypedText();
        return;
    }
    typed_controls = 0;
    bool stored = false;
    for (int bit = 0; bit < kTypedBitCount; ++bit) {
        wxWindow* control = (typed & (1u << bit)) ? value_control_of(*this, bit) : nullptr;
        if (control && apply_edit(*this, *record, control->GetId()) == Edit::applied) stored = true;
    }
    if (stored) finish_edit(*this, instance, *record);
}

void EventHandler::ShowLater(HostInstance* instance, uint32_t select_flags) {
    show_pending = instance;
    show_pending_flags = select_flags;
    if (show_scheduled) return;
    show_scheduled = true;
    // Dropped with this object when the panel is reset first.
    CallAfter([this] {
        show_scheduled = false;
        HostInstance* shown = show_pending;
        show_pending = nullptr;
        // The host may have bound another element meanwhile without showing it.
        if (shown && shown == current_instance) show_element(shown, show_pending_flags);
    });
}

void EventHandler::OnTextChanged(wxCommandEvent& event) {
    event.Skip();  // the host's own handlers of its window still see the typing
    if (updating) return;
    const int bit = typed_bit_of(*this, event.GetId());
    if (bit >= 0) typed_controls |= 1u << bit;
}

void EventHandler::OnKillFocus(wxFocusEvent& event) {
    if (updating) return;
    // The refresh callback may destroy the control (a host that rebuilds its
    // panel): the toolkit's own handling then must not run on it.
    const wxObject* object = event.GetEventObject();
    wxWeakRef<wxWindow> control(dynamic_cast<wxWindow*>(event.GetEventObject()));
    wxCommandEvent forwarded(wxEVT_NULL, event.GetId());
    OnControlEvent(forwarded);
    // The toolkit's own handling of the focus loss still has to run.
    if (!object || control) event.Skip();
}

void EventHandler::OnSpinChanged(wxSpinEvent& event) {
    if (updating) return;
    wxCommandEvent forwarded(wxEVT_NULL, event.GetId());
    OnControlEvent(forwarded);
}
