// What the configured scanner controllers offer: the host's description of each
// (copied whole), and the union of their capability flags.
#pragma once

#include <cstdint>

#include <vaxo/host_records.h>
#include <vaxo/output_flags.h>

// Slots 0..8 by controller index; all zero until the host reports a controller.
extern ControllerConfig g_controller_configs[kControllerCount];
// OR of the capability flags of every block taken since load or the last reset.
extern uint32_t g_capability_flags;

// Takes a block the host reports: ignored unless bit 0 of config_flags is set and
// the index is 0..8; otherwise replaces the slot and adds its capabilities.
void take_controller_config(const ControllerConfig& config);

// The slot of a controller index. An index of 9 or more (only a loaded record can
// carry one) names no controller: it gets an all-zero block that offers and
// occupies nothing, and the table is never read beyond its nine slots.
const ControllerConfig& controller_config(unsigned controller_index);

// False when one entry of the controller's occupied list names `output_flag` and
// covers every bit of `bits`; entries do not combine.
bool bits_available(unsigned controller_index, uint32_t output_flag, uint32_t bits);

// True when the controller offers the output and no entry occupies all of it.
bool output_available(unsigned controller_index, uint32_t output_flag);

// Mask of a whole output by its flag (0xFF, 0x3FF, 0xFFF, 0xFFFF or all 32
// bits); 0 for a bit that names no output. The plug-in's one list of widths:
// the panel's tables take their value ranges and bit counts from it.
constexpr uint32_t output_width_mask(uint32_t output_flag) {
    switch (output_flag) {
        case OUT_LASER1_VALUE: case OUT_LASER2_VALUE: case OUT_LASER1_BITS: case OUT_LASER2_BITS:
        case OUT_ANALOG8_1: case OUT_ANALOG8_2: case OUT_DIGITAL8_1: case OUT_DIGITAL8_2:
            return 0xFF;
        case OUT_ANALOG10_1: case OUT_ANALOG10_2: case OUT_ANALOG10_3:
        case OUT_ANALOG10_4: case OUT_ANALOG10_5: case OUT_ANALOG10_6:
            return 0x3FF;
        case OUT_ANALOG12_1: case OUT_ANALOG12_2: case OUT_ANALOG12_3:
            return 0xFFF;
        case OUT_DIGITAL16_1: case OUT_DIGITAL16_2:
        case OUT_ANALOG16_1: case OUT_ANALOG16_2: case OUT_ANALOG16_3:
            return 0xFFFF;
        case OUT_DIGITAL32:
            return 0xFFFFFFFFu;
        default:
            return 0;
    }
}

