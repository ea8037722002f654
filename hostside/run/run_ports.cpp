#include "hostside/run/run_ports.h"

#include <vaxo/output_flags.h>

#include "hostside/formats/output_names.h"

namespace {

// Widths come from the host side's output catalogue (a laser port's two
// flags have the same).
uint32_t width_of(uint32_t flag) { return find_output(flag)->width_mask; }

}  // namespace

const RunPort kRunPorts[kRunPortCount] = {
    {"LASER1", OUT_LASER1_VALUE, OUT_LASER1_BITS, width_of(OUT_LASER1_VALUE), "laser_value", 0, "laser_bits_mask", false},
    {"LASER2", OUT_LASER2_VALUE, OUT_LASER2_BITS, width_of(OUT_LASER2_VALUE), "laser_value", 1, "laser_bits_mask", false},
    {"ANALOG8_1", OUT_ANALOG8_1, 0, width_of(OUT_ANALOG8_1), "analog8_value", 0, nullptr, false},
    {"ANALOG8_2", OUT_ANALOG8_2, 0, width_of(OUT_ANALOG8_2), "analog8_value", 1, nullptr, false},
    {"ANALOG10_1", OUT_ANALOG10_1, 0, width_of(OUT_ANALOG10_1), "analog10_value", 0, nullptr, false},
    {"ANALOG10_2", OUT_ANALOG10_2, 0, width_of(OUT_ANALOG10_2), "analog10_value", 1, nullptr, false},
    {"ANALOG10_3", OUT_ANALOG10_3, 0, width_of(OUT_ANALOG10_3), "analog10_value", 2, nullptr, false},
    {"ANALOG10_4", OUT_ANALOG10_4, 0, width_of(OUT_ANALOG10_4), "analog10_value", 3, nullptr, false},
    {"ANALOG10_5", OUT_ANALOG10_5, 0, width_of(OUT_ANALOG10_5), "analog10_value", 4, nullptr, false},
    {"ANALOG10_6", OUT_ANALOG10_6, 0, width_of(OUT_ANALOG10_6), "analog10_value", 5, nullptr, false},
    {"ANALOG12_1", OUT_ANALOG12_1, 0, width_of(OUT_ANALOG12_1), "analog12_value", 0, nullptr, false},
    {"ANALOG12_2", OUT_ANALOG12_2, 0, width_of(OUT_ANALOG12_2), "analog12_value", 1, nullptr, false},
    {"ANALOG12_3", OUT_ANALOG12_3, 0, width_of(OUT_ANALOG12_3), "analog12_value", 2, nullptr, false},
    {"ANALOG16_1", OUT_ANALOG16_1, 0, width_of(OUT_ANALOG16_1), "analog16_value1", 0, nullptr, false},
    {"ANALOG16_2", OUT_ANALOG16_2, 0, width_of(OUT_ANALOG16_2), "analog16_value2", 0, nullptr, false},
    {"ANALOG16_3", OUT_ANALOG16_3, 0, width_of(OUT_ANALOG16_3), "analog16_value3", 0, nullptr, false},
    {"DIGITAL8_1", 0, OUT_DIGITAL8_1, width_of(OUT_DIGITAL8_1), "digital8_value", 0, "digital8_mask", true},
    {"DIGITAL8_2", 0, OUT_DIGITAL8_2, width_of(OUT_DIGITAL8_2), "digital8_value", 1, "digital8_mask", true},
    {"DIGITAL16_1", 0, OUT_DIGITAL16_1, width_of(OUT_DIGITAL16_1), "digital16_value", 0, "digital16_mask", true},
    {"DIGITAL16_2", 0, OUT_DIGITAL16_2, width_of(OUT_DIGITAL16_2), "digital16_value", 1, "digital16_mask", true},
    {"DIGITAL32", 0, OUT_DIGITAL32, width_of(OUT_DIGITAL32), "digital32_value", 0, "digital32_mask", true},
};

const RunSerial kRunSerials[2] = {
    {"SERIAL1", OUT_SERIAL1, "serial_text1"},
    {"SERIAL2", OUT_SERIAL2, "serial_text2"},
};

int port_width(const RunPort& port) {
    int bits = 0;
    for (uint32_t m = port.width_mask; m; m >>= 1) bits += m & 1;
    return bits;
}
