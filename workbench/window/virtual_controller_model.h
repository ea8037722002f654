// What a scanner controller would do with a packet: one row per output, in
// the terms a user thinks in (lamps, levels, a pulse, a line of text), read
// from the packet with the workbench's own layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "hostside/formats/packet_layout.h"

struct ControllerConfig;

// A digital bit: driven high, driven low, or left as it is (mask bit clear).
enum class LampState { set, cleared, unchanged };

struct VirtualOutput {
    enum class Kind { lamps, bar, pulse, terminal };
    Kind kind = Kind::bar;
    wxString label;        // translated, with its number
    uint32_t flag = 0;     // the OUT_* bit; 0 for the pulse
    bool offered = false;  // the chosen controller has this output
    bool active = false;   // the element sets it (its flag, or the pulse bit)
    std::vector<LampState> lamps;  // highest bit first; all unchanged when not active
    uint32_t value = 0;            // bar: the level
    uint32_t maximum = 0;          // bar: full scale
    uint32_t duration_us = 0;      // pulse: the header's pulse word
    std::string text;              // terminal: the bytes sent, control bytes included

    bool operator==(const VirtualOutput& other) const {
        return kind == other.kind && label == other.label && flag == other.flag && offered == other.offered &&
               active == other.active && lamps == other.lamps && value == other.value && maximum == other.maximum &&
               duration_us == other.duration_us && text == other.text;
    }
    bool operator!=(const VirtualOutput& other) const { return !(*this == other); }
};

// The rows for `fields` (decode_packet of a whole block). `controller` is the
// description the packet is addressed to, or null when no such controller was
// reported; `pulse_on` is bit 0 of the element's pulse flags, which the packet
// carries only as a written or unwritten header word.
std::vector<VirtualOutput> virtual_outputs(const std::vector<PacketField>& fields,
                                           const ControllerConfig* controller, bool pulse_on);

// A serial text as a terminal shows it: runs of printable characters and
// single control bytes ("CR", "LF", or the byte in hexadecimal).
struct TerminalPiece {
    wxString text;
    bool control = false;
};
std::vector<TerminalPiece> terminal_pieces(const std::string& bytes);
