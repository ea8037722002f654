// The host side's catalogue of the outputs: for each, the name of its OUT_*
// flag (what the controller files and the decoded views speak), its width,
// the label a user knows it by, and the image and packet fields that carry it.
// Formats, window, job run and validator all read this one table. It is
// written apart from the plug-in's own tables on purpose, so that the one
// checks the other (a unit test holds them against each other).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A field of the saved image or of the packet, and which element of it.
struct OutputField {
    const char* name;
    int index;
};

struct OutputName {
    const char* name;          // "OUT_DIGITAL8_1"
    uint32_t flag;             // its single bit
    uint32_t width_mask;       // every bit it has; 0 for a serial text
    const char* label_format;  // marked for the catalog; output_label puts the number in
    int number;
    OutputField image_value;   // where the saved image keeps its value (a text: its characters)
    OutputField packet_value;  // where the packet carries it
    // Outputs set bit by bit (a laser port in bit mode, the digital outputs):
    // the field, named alike in image and packet, of the bits to change; null
    // for the others. Its element is the value's.
    const char* mask_field;
};

// In the order the panel shows them; outputs_in gives the order of the bits.
constexpr int kOutputNameCount = 25;
extern const OutputName kOutputNames[kOutputNameCount];

// The row of a name, or null when no output has it.
const OutputName* find_output(const std::string& name);
// The row of a single flag bit, or null.
const OutputName* find_output(uint32_t flag);

// The outputs among `flags`, lowest bit first; bits without a name are left out.
std::vector<const OutputName*> outputs_in(uint32_t flags);

// "OUT_LASER1_VALUE|OUT_DIGITAL8_1", bits without a name as "bit19"; "none" for 0.
std::string flag_names(uint32_t flags);

inline bool is_text_output(const OutputName& output) { return output.width_mask == 0; }
inline bool is_bit_output(const OutputName& output) { return output.mask_field != nullptr; }
// Bits of the output, counted; 0 for a text.
int output_bits(const OutputName& output);

// The label with its number: put in for the first "%d" of `format`, or after
// it for a serial text ("Serial Interface 2"). `format` is the row's
// label_format, translated or not, so a translation never acts as a format.
std::string output_label(const OutputName& output, const std::string& format);
