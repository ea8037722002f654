/*
 * Stores reported controller blocks by index and answers availability from them: output_available
 * tests the capability bit, then passes the output's full width to bits_available.
 */
#include "plugin/output/controller_table.h"

#include <cstring>

#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>

ControllerConfig g_controller_configs[kControllerCount];
uint32_t g_capability_flags = 0;

namespace {
const ControllerConfig kNoController{};
}

void take_controller_config(const ControllerConfig& config) {
    if ((config.config_flags & VAXO_CONFIG_VALID) == 0) return;
    if (config.controller_index >= kControllerCount) return;
    std::memcpy(&g_controller_configs[config.controller_index], &config, sizeof config);
    // Replacing a slot with a less capable block removes nothing from this union.
    g_capability_flags |= config.capability_flags;
}

const ControllerConfig& controller_config(unsigned controller_index) {
    return controller_index < kControllerCount ? g_controller_configs[controller_index] : kNoController;
}

bool bits_available(unsigned controller_index, uint32_t output_flag, uint32_t bits) {
    const ControllerConfig& config = controller_config(controller_index);
    for (int i = 0; i < kOccupiedEntries; ++i) {
        // Entries of 0x0F and 0xF0 for one output leave 0xFF available, as neither covers it
        // alone.
        if (config.occupied_output[i] == output_flag && (config.occupied_bits[i] & bits) == bits)
            return false;
    }
    return true;
}

bool output_available(unsigned controller_index, uint32_t output_flag) {
    // The slot's own flags decide here, not the union over all controllers.
    return (controller_config(controller_index).capability_flags & output_flag) != 0 &&
           bits_available(controller_index, output_flag, output_width_mask(output_flag));
}
