// The panel's outputs as data: one row per output, naming its check box, its
// value control or bit buttons, its flag and the record fields it edits.
// Construction, showing, editing and the availability rules all walk these
// tables instead of spelling out each output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/panel/event_handler.h"
#include "plugin/record/instance_data.h"

// A field of InstanceData by byte offset and width (1, 2 or 4 bytes).
struct RecordField {
    size_t offset;
    size_t size;
};

constexpr RecordField record_field(size_t base, size_t element_size, int index = 0) {
    return {base + element_size * static_cast<size_t>(index), element_size};
}

uint32_t read_field(const InstanceData& record, RecordField field);
// Stores the low `field.size` bytes of value.
void write_field(InstanceData& record, RecordField field, uint32_t value);

// Where a control lives in the panel controller. A table row holds one of these
// getters, so the tables stay constant data.
using CheckSlot = wxCheckBox*& (*)(EventHandler&);
using SpinSlot = wxSpinCtrl*& (*)(EventHandler&);
using ButtonsSlot = wxButton** (*)(EventHandler&);
using TextSlot = qeltTextCtrl*& (*)(EventHandler&);

template <auto Member, int Index>
auto& member_slot(EventHandler& handler) {
    return (handler.*Member)[Index];
}
template <auto Member>
auto& scalar_slot(EventHandler& handler) {
    return handler.*Member;
}
template <auto Member, int Index>
wxButton** buttons_slot(EventHandler& handler) {
    return (handler.*Member)[Index];
}
template <auto Member>
wxButton** buttons_array(EventHandler& handler) {
    return handler.*Member;
}

// A check box with a spin control beside it: laser ports in value mode and the
// analogue outputs. When the chosen controller cannot drive it, its box is
// disabled and unchecked.
struct ValueOutput {
    const char* label_format;  // translated, then its number filled in
    int number;
    uint32_t flag;
    uint32_t other_mode_flag;  // laser ports: the bit mode's flag, cleared by a click on the box
    int spin_max;
    RecordField value;
    CheckSlot check;
    SpinSlot spin;
};

// An enable check box with rows of tri-state bit buttons (index 0 = highest bit).
struct BitGroup {
    const char* label_format;
    int number;
    uint32_t flag;
    uint32_t other_mode_flag;
    int width;             // 8, 16 or 32 bits, in rows of eight buttons
    bool follows_controller;  // false: the box stays usable whatever controller is chosen
    RecordField value;
    RecordField mask;
    CheckSlot check;
    ButtonsSlot buttons;
};

// A serial interface: separator, check box, text control.
struct SerialOutput {
    int number;  // appended to the translated label as " 1" / " 2", untranslated
    uint32_t flag;
    size_t text_offset;
    CheckSlot check;
    TextSlot text;
};

extern const ValueOutput kValueOutputs[kValueOutputCount];
extern const BitGroup kBitGroups[kBitGroupCount];
extern const SerialOutput kSerialOutputs[kSerialOutputCount];

// Button index k of a group of `width` bits stands for bit width-1-k.
constexpr uint32_t bit_of_button(int width, int index) {
    return 1u << (width - 1 - index);
}

inline char* serial_text_of(InstanceData& record, const SerialOutput& serial) {
    return reinterpret_cast<char*>(&record) + serial.text_offset;
}
