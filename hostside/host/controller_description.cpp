/*
 * Builds one controller record from an index, a capability mask and occupied pairs. The record is
 * zeroed first, so entries left unused stay zero, which the reports skip.
 */
#include "hostside/host/controller_description.h"

#include <cstring>
#include <vaxo/vaxo_exports.h>

ControllerConfig make_controller(uint8_t index, uint32_t capabilities,
                                 std::initializer_list<std::pair<uint32_t, uint32_t>> occupied) {
    ControllerConfig config;
    std::memset(&config, 0, sizeof config);
    config.config_flags = VAXO_CONFIG_VALID;
    config.controller_index = index;
    config.capability_flags = capabilities;
    int i = 0;
    for (const auto& [output, bits] : occupied) {
        // Checked before writing, so the arrays are not overrun.
        if (i == kOccupiedEntries) break;
        config.occupied_output[i] = output;
        config.occupied_bits[i] = bits;
        ++i;
    }
    return config;
}
