// The outputs a job run keeps a state for, one row per physical output of a
// controller: a laser port is one 8-bit output whichever of its two flags
// (value or bit mode) an element sets. Each row names the packet fields that
// carry what it is set to, read with the workbench's own packet layout. The
// rows are made from the host side's output catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct RunPort {
    std::string name;         // the flag name without OUT_ (and without _VALUE for a laser port)
    uint32_t value_flag;      // the flag that sets the whole value (0: none)
    uint32_t bits_flag;       // the flag that changes the bits of a mask (0: none)
    uint32_t width_mask;      // every bit the output has, from the output catalogue
    const char* value_field;  // packet field of the value, and which element of it
    int index;
    const char* mask_field;   // packet field of the mask under bits_flag
    bool bit_rows;            // shown bit by bit (digital outputs) rather than as a number
};

// The outputs that take a whole value (laser ports first), then the digital
// outputs.
constexpr int kRunPortCount = 21;
extern const std::array<RunPort, kRunPortCount> kRunPorts;

// Bits in `width_mask`, counted.
int port_width(const RunPort& port);

// The two serial interfaces: their flags and text fields.
struct RunSerial {
    const char* name;
    uint32_t flag;
    const char* text_field;
};
extern const std::array<RunSerial, 2> kRunSerials;
