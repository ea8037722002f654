// The outputs by the names of their OUT_* flags, with their widths: what the
// controller files and the decoded views speak.
#pragma once

#include <cstdint>
#include <string>

struct OutputName {
    const char* name;   // "OUT_DIGITAL8_1"
    uint32_t flag;      // its single bit
    uint32_t width_mask;
};

constexpr int kOutputNameCount = 25;
extern const OutputName kOutputNames[kOutputNameCount];

// The row of a name, or null when no output has it.
const OutputName* find_output(const std::string& name);
// The row of a single flag bit, or null.
const OutputName* find_output(uint32_t flag);

// "OUT_LASER1_VALUE|OUT_DIGITAL8_1", bits without a name as "bit19"; "none" for 0.
std::string flag_names(uint32_t flags);
