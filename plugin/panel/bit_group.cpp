#include "plugin/panel/bit_group.h"

#include <wx/button.h>
#include <wx/checkbox.h>

#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"

namespace {

// Plain wide characters, so loading the library constructs nothing, and a
// comparison with a control's label converts nothing through the locale
// (a narrow literal would be, for each of the hundred buttons of an event).
constexpr const wchar_t* kLeaveLabel = L"X";
constexpr const wchar_t* kLowLabel = L"0";
constexpr const wchar_t* kHighLabel = L"1";

const wchar_t* label_of_bit(uint32_t value, uint32_t mask, uint32_t bit) {
    if (!(mask & bit)) return kLeaveLabel;
    return (value & bit) ? kHighLabel : kLowLabel;
}

}  // namespace

bool click_bit_button(EventHandler& handler, InstanceData& record, int id) {
    for (const BitGroup& group : kBitGroups) {
        if (!group.check(handler)) continue;
        wxButton** buttons = group.buttons(handler);
        for (int k = 0; k < group.width; ++k) {
            if (!buttons[k] || buttons[k]->GetId() != id) continue;
            const uint32_t bit = bit_of_button(group.width, k);
            uint32_t value = read_field(record, group.value);
            uint32_t mask = read_field(record, group.mask);
            const wxString label = buttons[k]->GetLabel();
            if (label == kLeaveLabel) {
                value &= ~bit;
                mask |= bit;
            } else if (label == kLowLabel) {
                value |= bit;
            } else if (label == kHighLabel) {
                mask &= ~bit;
            }
            write_field(record, group.value, value);
            write_field(record, group.mask, mask);
            return true;
        }
    }
    return false;
}

void refresh_bit_groups(EventHandler& handler, InstanceData& record) {
    for (const BitGroup& group : kBitGroups) {
        wxCheckBox* box = group.check(handler);
        if (!box) continue;
        // The box's own state: a host that disables its window meanwhile must
        // not reach the masks.
        const bool group_on = box->IsThisEnabled() && (record.output_flags & group.flag);
        const uint32_t value = read_field(record, group.value);
        uint32_t mask = read_field(record, group.mask);
        wxButton** buttons = group.buttons(handler);
        for (int k = 0; k < group.width; ++k) {
            const uint32_t bit = bit_of_button(group.width, k);
            const bool available = group_on && bits_available(record.controller_index, group.flag, bit);
            if (!available) mask &= ~bit;
            buttons[k]->Enable(available);
            // SetLabel redoes GTK style work even for an equal text; skip the
            // invisible rewrites.
            const wchar_t* label = label_of_bit(value, mask, bit);
            if (buttons[k]->GetLabel() != label) buttons[k]->SetLabel(label);
        }
        write_field(record, group.mask, mask);
    }
}
