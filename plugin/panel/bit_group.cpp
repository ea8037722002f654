#include "plugin/panel/bit_group.h"

#include <wx/button.h>
#include <wx/checkbox.h>

#include "plugin/output/controller_table.h"
#include "plugin/panel/panel_outputs.h"
#include "plugin/panel/shown_values.h"

namespace {

// Plain wide characters, so loading the library constructs nothing, and a
// comparison with a control's label converts nothing through the locale
// (a narrow literal would be, for each of the hundred buttons of an event).
constexpr const wchar_t* kLeaveLabel = L"X";
constexpr const wchar_t* kLowLabel = L"0";
constexpr const wchar_t* kHighLabel = L"1";

// 0 "X", 1 "0", 2 "1".
int8_t label_code_of_bit(uint32_t value, uint32_t mask, uint32_t bit) {
    if (!(mask & bit)) return 0;
    return (value & bit) ? 2 : 1;
}

// What the refresh enables a bit button for, from the record and the reported
// controllers as they are now.
bool bit_usable(const InstanceData& record, const BitGroup& group, uint32_t bit) {
    const unsigned controller = record.controller_index;
    if (!(record.output_flags & group.flag)) return false;
    if (group.follows_controller && !output_available(controller, group.flag)) return false;
    return bits_available(controller, group.flag, bit);
}

}  // namespace

bool click_bit_button(EventHandler& handler, InstanceData& record, int id) {
    for (const BitGroup& group : kBitGroups) {
        if (!group.check(handler)) continue;
        wxButton** buttons = group.buttons(handler);
        for (int k = 0; k < group.width; ++k) {
            if (!buttons[k] || buttons[k]->GetId() != id) continue;
            const uint32_t bit = bit_of_button(group.width, k);
            // A button still enabled from before a load or a report the panel
            // has not shown yet: the bit is not the user's to set now.
            if (!bit_usable(record, group, bit)) return true;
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

void refresh_bit_groups(EventHandler& handler, const InstanceData& record) {
    static const wchar_t* const kLabels[] = {kLeaveLabel, kLowLabel, kHighLabel};
    for (int g = 0; g < kBitGroupCount; ++g) {
        const BitGroup& group = kBitGroups[g];
        wxCheckBox* box = group.check(handler);
        if (!box) continue;
        // The box's own state: a host that disables its window meanwhile must
        // not change what the buttons offer.
        const bool group_on = box->IsThisEnabled() && (record.output_flags & group.flag);
        const uint32_t value = read_field(record, group.value);
        const uint32_t mask = read_field(record, group.mask);
        wxButton** buttons = group.buttons(handler);
        for (int k = 0; k < group.width; ++k) {
            const uint32_t bit = bit_of_button(group.width, k);
            enable_control(buttons[k], group_on && bits_available(record.controller_index, group.flag, bit));
            // SetLabel redoes GTK style work even for an equal text: a label is
            // written only when it changes, and read only once, after the build.
            const int8_t label = label_code_of_bit(value, mask, bit);
            int8_t& shown = handler.shown_bit_label[g][k];
            if (shown == label) continue;
            if (shown >= 0 || buttons[k]->GetLabel() != kLabels[label]) buttons[k]->SetLabel(kLabels[label]);
            shown = label;
        }
    }
}

namespace {

// The bits of a group the controller can drive, whatever the element's flags.
uint32_t drivable_bits(unsigned controller, const BitGroup& group) {
    if (group.follows_controller && !output_available(controller, group.flag)) return 0;
    uint32_t bits = 0;
    for (int k = 0; k < group.width; ++k) {
        const uint32_t bit = bit_of_button(group.width, k);
        if (bits_available(controller, group.flag, bit)) bits |= bit;
    }
    return bits;
}

}  // namespace

void clear_masks_after_edit(EventHandler& handler, InstanceData& record, const InstanceData& before) {
    const bool switched = record.controller_index != before.controller_index;
    for (const BitGroup& group : kBitGroups) {
        if (!group.check(handler)) continue;
        uint32_t mask = read_field(record, group.mask);
        if ((before.output_flags & group.flag) && !(record.output_flags & group.flag)) mask = 0;
        if (switched) mask &= drivable_bits(record.controller_index, group);
        write_field(record, group.mask, mask);
    }
}
