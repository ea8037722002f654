// One bit per output. The same numbering serves an element's output_flags and a
// controller's capability_flags. Bits 19, 25 and 27..31 have no meaning: nothing
// sets or tests them, and a loaded value keeps them.
#pragma once

#include <cstdint>

constexpr uint32_t OUT_LASER1_VALUE = 1u << 0;
constexpr uint32_t OUT_LASER2_VALUE = 1u << 1;
constexpr uint32_t OUT_ANALOG8_1 = 1u << 2;
constexpr uint32_t OUT_ANALOG8_2 = 1u << 3;
constexpr uint32_t OUT_ANALOG10_1 = 1u << 4;
constexpr uint32_t OUT_ANALOG10_2 = 1u << 5;
constexpr uint32_t OUT_ANALOG10_3 = 1u << 6;
constexpr uint32_t OUT_ANALOG10_4 = 1u << 7;
constexpr uint32_t OUT_ANALOG10_5 = 1u << 8;
constexpr uint32_t OUT_ANALOG10_6 = 1u << 9;
constexpr uint32_t OUT_ANALOG12_1 = 1u << 10;
constexpr uint32_t OUT_ANALOG12_2 = 1u << 11;
constexpr uint32_t OUT_ANALOG12_3 = 1u << 12;
constexpr uint32_t OUT_DIGITAL8_1 = 1u << 13;
constexpr uint32_t OUT_DIGITAL8_2 = 1u << 14;
constexpr uint32_t OUT_DIGITAL16_1 = 1u << 15;
constexpr uint32_t OUT_DIGITAL16_2 = 1u << 16;
constexpr uint32_t OUT_DIGITAL32 = 1u << 17;
constexpr uint32_t OUT_ANALOG16_1 = 1u << 18;
constexpr uint32_t OUT_ANALOG16_2 = 1u << 20;
constexpr uint32_t OUT_ANALOG16_3 = 1u << 21;
constexpr uint32_t OUT_SERIAL1 = 1u << 22;
constexpr uint32_t OUT_LASER1_BITS = 1u << 23;
constexpr uint32_t OUT_LASER2_BITS = 1u << 24;
constexpr uint32_t OUT_SERIAL2 = 1u << 26;

// Every bit above that names an output.
constexpr uint32_t OUT_ALL_DEFINED = 0x05F7FFFFu;
static_assert(OUT_ALL_DEFINED == (0x07FFFFFFu & ~(1u << 19) & ~(1u << 25)));

constexpr uint32_t PULSE_ENABLED = 1u << 0;  // the one meaningful bit of pulse_flags
