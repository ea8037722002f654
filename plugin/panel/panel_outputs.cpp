/*
 * Holds the constant tables that the panel's code walks, and the two functions that turn a table
 * row's field into bytes of a record. A row stores getters rather than control pointers, so it can
 * be built before a panel exists; the caller passes the panel and gets a reference to the pointer,
 * or the start of a button array. A row's position is part of the contract: kValueOutputs rows
 * also index shown_spin_value and number the bits of typed_controls. Each laser port appears in
 * two tables, once as a number and once as bits, and both rows edit the same byte.
 */
#include "plugin/panel/panel_outputs.h"

#include <cstring>

#include <vaxo/output_flags.h>
#include "plugin/output/controller_table.h"

#include <wx/translation.h>  // wxTRANSLATE: marks the labels for the catalog

// Widens the field to 32 bits with zeros above it, so a stored byte 0xFF comes back as 255 and
// never as a negative number. Multi-byte fields are taken in the machine's own byte order.
uint32_t read_field(const InstanceData& record, RecordField field) {
    const auto* at = reinterpret_cast<const unsigned char*>(&record) + field.offset;
    switch (field.size) {
        case 1: return *at;
        // memcpy rather than a cast pointer: the offset is plain data, and a uint16_t read through
        // a cast would need an aligned address and a matching object type.
        case 2: { uint16_t v; std::memcpy(&v, at, 2); return v; }
        // Every width other than 1 and 2 lands here and reads four bytes, so a row with a wrong
        // size would reach into the neighbouring fields.
        default: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    }
}

// Counterpart of read_field. Higher bits are dropped without notice: 0x1FF written to a one-byte
// field reads back as 0xFF. A caller that needs clamping must do it first.
void write_field(InstanceData& record, RecordField field, uint32_t value) {
    auto* at = reinterpret_cast<unsigned char*>(&record) + field.offset;
    switch (field.size) {
        case 1: *at = static_cast<uint8_t>(value); break;
        // Narrowed by value before the copy; copying two bytes straight out of `value` would pick
        // the low half only on a little-endian machine.
        case 2: { const auto v = static_cast<uint16_t>(value); std::memcpy(at, &v, 2); break; }
        default: std::memcpy(at, &value, 4); break;
    }
}

namespace {

using EH = EventHandler;

// The index counts from 0 while a row's `number` counts from 1, so Laserport 2 uses laser(1), one
// byte past the array's start.
constexpr RecordField laser(int p) { return record_field(offsetof(InstanceData, laser_value), 1, p); }
constexpr RecordField analog8(int k) { return record_field(offsetof(InstanceData, analog8_value), 1, k); }
// Ten bits occupy two bytes, so analog10(5) lies 10 bytes past the base. The size given must equal
// the array's element size, as it is also the stride.
constexpr RecordField analog10(int k) { return record_field(offsetof(InstanceData, analog10_value), 2, k); }
constexpr RecordField analog12(int k) { return record_field(offsetof(InstanceData, analog12_value), 2, k); }
constexpr RecordField analog16(int k) { return record_field(offsetof(InstanceData, analog16_value), 2, k); }

// Value ranges and bit counts come from the controller table's widths.
constexpr int full_scale(uint32_t flag) { return static_cast<int>(output_width_mask(flag)); }
// Counts the set bits of the mask: 0xFF gives 8, and 0 gives 0. The result serves as a group's
// width only while the mask has no gaps, because bit_of_button places button 0 at bit width-1.
constexpr int bit_count(uint32_t flag) {
    int bits = 0;
    // The mask is unsigned, so zeros are shifted in and the loop ends even when bit 31 is set.
    for (uint32_t mask = output_width_mask(flag); mask; mask >>= 1) bits += mask & 1;
    return bits;
}

}  // namespace

// Laser ports first, then the analogue outputs by width; within a width by number.
const ValueOutput kValueOutputs[kValueOutputCount] = {
    {wxTRANSLATE("Laserport %d (8 Bit)"), 1, OUT_LASER1_VALUE, OUT_LASER1_BITS, full_scale(OUT_LASER1_VALUE), laser(0),
     &member_slot<&EH::laser_value_check, 0>, &member_slot<&EH::laser_value_spin, 0>},
    {wxTRANSLATE("Laserport %d (8 Bit)"), 2, OUT_LASER2_VALUE, OUT_LASER2_BITS, full_scale(OUT_LASER2_VALUE), laser(1),
     &member_slot<&EH::laser_value_check, 1>, &member_slot<&EH::laser_value_spin, 1>},
    {wxTRANSLATE("Analogue %d (8 Bit)"), 1, OUT_ANALOG8_1, 0, full_scale(OUT_ANALOG8_1), analog8(0),
     &member_slot<&EH::analog8_check, 0>, &member_slot<&EH::analog8_spin, 0>},
    {wxTRANSLATE("Analogue %d (8 Bit)"), 2, OUT_ANALOG8_2, 0, full_scale(OUT_ANALOG8_2), analog8(1),
     &member_slot<&EH::analog8_check, 1>, &member_slot<&EH::analog8_spin, 1>},
    {wxTRANSLATE("Analogue %d (10 Bit)"), 1, OUT_ANALOG10_1, 0, full_scale(OUT_ANALOG10_1), analog10(0),
     &member_slot<&EH::analog10_check, 0>, &member_slot<&EH::analog10_spin, 0>},
    {wxTRANSLATE("Analogue %d (10 Bit)"), 2, OUT_ANALOG10_2, 0, full_scale(OUT_ANALOG10_2), analog10(1),
     &member_slot<&EH::analog10_check, 1>, &member_slot<&EH::analog10_spin, 1>},
    {wxTRANSLATE("Analogue %d (10 Bit)"), 3, OUT_ANALOG10_3, 0, full_scale(OUT_ANALOG10_3), analog10(2),
     &member_slot<&EH::analog10_check, 2>, &member_slot<&EH::analog10_spin, 2>},
    {wxTRANSLATE("Analogue %d (10 Bit)"), 4, OUT_ANALOG10_4, 0, full_scale(OUT_ANALOG10_4), analog10(3),
     &member_slot<&EH::analog10_check, 3>, &member_slot<&EH::analog10_spin, 3>},
    {wxTRANSLATE("Analogue %d (10 Bit)"), 5, OUT_ANALOG10_5, 0, full_scale(OUT_ANALOG10_5), analog10(4),
     &member_slot<&EH::analog10_check, 4>, &member_slot<&EH::analog10_spin, 4>},
    {wxTRANSLATE("Analogue %d (10 Bit)"), 6, OUT_ANALOG10_6, 0, full_scale(OUT_ANALOG10_6), analog10(5),
     &member_slot<&EH::analog10_check, 5>, &member_slot<&EH::analog10_spin, 5>},
    {wxTRANSLATE("Analogue %d (12 Bit)"), 1, OUT_ANALOG12_1, 0, full_scale(OUT_ANALOG12_1), analog12(0),
     &member_slot<&EH::analog12_check, 0>, &member_slot<&EH::analog12_spin, 0>},
    {wxTRANSLATE("Analogue %d (12 Bit)"), 2, OUT_ANALOG12_2, 0, full_scale(OUT_ANALOG12_2), analog12(1),
     &member_slot<&EH::analog12_check, 1>, &member_slot<&EH::analog12_spin, 1>},
    {wxTRANSLATE("Analogue %d (12 Bit)"), 3, OUT_ANALOG12_3, 0, full_scale(OUT_ANALOG12_3), analog12(2),
     &member_slot<&EH::analog12_check, 2>, &member_slot<&EH::analog12_spin, 2>},
    {wxTRANSLATE("Analogue %d (16 Bit)"), 1, OUT_ANALOG16_1, 0, full_scale(OUT_ANALOG16_1), analog16(0),
     &member_slot<&EH::analog16_check, 0>, &member_slot<&EH::analog16_spin, 0>},
    {wxTRANSLATE("Analogue %d (16 Bit)"), 2, OUT_ANALOG16_2, 0, full_scale(OUT_ANALOG16_2), analog16(1),
     &member_slot<&EH::analog16_check, 1>, &member_slot<&EH::analog16_spin, 1>},
    {wxTRANSLATE("Analogue %d (16 Bit)"), 3, OUT_ANALOG16_3, 0, full_scale(OUT_ANALOG16_3), analog16(2),
     &member_slot<&EH::analog16_check, 2>, &member_slot<&EH::analog16_spin, 2>},
};

// Also the order of the bit-group refresh.
const BitGroup kBitGroups[kBitGroupCount] = {
    {wxTRANSLATE("Laserport %d (8 Bit)"), 1, OUT_LASER1_BITS, OUT_LASER1_VALUE, bit_count(OUT_LASER1_BITS), true, laser(0),
     record_field(offsetof(InstanceData, laser_bits_mask), 1, 0),
     &member_slot<&EH::laser_bits_check, 0>, &buttons_slot<&EH::laser_bit_buttons, 0>},
    {wxTRANSLATE("Laserport %d (8 Bit)"), 2, OUT_LASER2_BITS, OUT_LASER2_VALUE, bit_count(OUT_LASER2_BITS), true, laser(1),
     record_field(offsetof(InstanceData, laser_bits_mask), 1, 1),
     &member_slot<&EH::laser_bits_check, 1>, &buttons_slot<&EH::laser_bit_buttons, 1>},
    {wxTRANSLATE("Digital %d (8 Bit)"), 1, OUT_DIGITAL8_1, 0, bit_count(OUT_DIGITAL8_1), true,
     record_field(offsetof(InstanceData, digital8_value), 1, 0),
     record_field(offsetof(InstanceData, digital8_mask), 1, 0),
     &member_slot<&EH::digital8_check, 0>, &buttons_slot<&EH::digital8_bit_buttons, 0>},
    {wxTRANSLATE("Digital %d (8 Bit)"), 2, OUT_DIGITAL8_2, 0, bit_count(OUT_DIGITAL8_2), true,
     record_field(offsetof(InstanceData, digital8_value), 1, 1),
     record_field(offsetof(InstanceData, digital8_mask), 1, 1),
     &member_slot<&EH::digital8_check, 1>, &buttons_slot<&EH::digital8_bit_buttons, 1>},
    {wxTRANSLATE("Digital %d (16 Bit)"), 1, OUT_DIGITAL16_1, 0, bit_count(OUT_DIGITAL16_1), true,
     record_field(offsetof(InstanceData, digital16_value), 2, 0),
     record_field(offsetof(InstanceData, digital16_mask), 2, 0),
     &member_slot<&EH::digital16_check, 0>, &buttons_slot<&EH::digital16_bit_buttons, 0>},
    {wxTRANSLATE("Digital %d (16 Bit)"), 2, OUT_DIGITAL16_2, 0, bit_count(OUT_DIGITAL16_2), true,
     record_field(offsetof(InstanceData, digital16_value), 2, 1),
     record_field(offsetof(InstanceData, digital16_mask), 2, 1),
     &member_slot<&EH::digital16_check, 1>, &buttons_slot<&EH::digital16_bit_buttons, 1>},
    {wxTRANSLATE("Digital %d (32 Bit)"), 1, OUT_DIGITAL32, 0, bit_count(OUT_DIGITAL32), false,
     record_field(offsetof(InstanceData, digital32_value), 4),
     record_field(offsetof(InstanceData, digital32_mask), 4),
     &scalar_slot<&EH::digital32_check>, &buttons_array<&EH::digital32_bit_buttons>},
};

// A row's position is the serial index used for shown_serial_text and added to kSerialTypedBit.
// The text is reached by its bare offset, since it is a character buffer and not a number for
// read_field.
const SerialOutput kSerialOutputs[kSerialOutputCount] = {
    {1, OUT_SERIAL1, offsetof(InstanceData, serial_text1),
     &member_slot<&EH::serial_check, 0>, &member_slot<&EH::serial_text_ctrl, 0>},
    {2, OUT_SERIAL2, offsetof(InstanceData, serial_text2),
     &member_slot<&EH::serial_check, 1>, &member_slot<&EH::serial_text_ctrl, 1>},
};
