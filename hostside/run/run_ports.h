// The outputs a job run keeps a state for, one row per physical output of a
// controller: a laser port is one 8-bit output whichever of its two flags
// (value or bit mode) an element sets. Each row names the packet fields that
// carry what it is set to, read with the workbench's own packet layout.
#pragma once

#include <cstdint>

struct RunPort {
    const char* name;         // the flag name without OUT_ (and without _VALUE for a laser port)
    uint32_t value_flag;      // the flag that sets the whole value (0: none)
    uint32_t bits_flag;       // the flag that changes the bits of a mask (0: none)
    uint32_t width_mask;      // every bit the output has, from the output catalogue
    const char* value_field;  // packet field of the value, and which element of it
    int index;
    const char* mask_field;   // packet field of the mask under bits_flag
    bool bit_rows;            // shown bit by bit (digital outputs) rather than as a number
};

constexpr int kRunPortCount = 21;
extern const RunPort kRunPorts[kRunPortCount];

// Bits in `width_mask`, counted.
int port_width(const RunPort& port);

// The two serial interfaces: their flags and text fields.
struct RunSerial {
    const char* name;
    uint32_t flag;
    const char* text_field;
};
extern const RunSerial kRunSerials[2];
