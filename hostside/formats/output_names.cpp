#include "hostside/formats/output_names.h"

#include <vaxo/output_flags.h>

const OutputName kOutputNames[kOutputNameCount] = {
    {"OUT_LASER1_VALUE", OUT_LASER1_VALUE, 0xFF},
    {"OUT_LASER2_VALUE", OUT_LASER2_VALUE, 0xFF},
    {"OUT_ANALOG8_1", OUT_ANALOG8_1, 0xFF},
    {"OUT_ANALOG8_2", OUT_ANALOG8_2, 0xFF},
    {"OUT_ANALOG10_1", OUT_ANALOG10_1, 0x3FF},
    {"OUT_ANALOG10_2", OUT_ANALOG10_2, 0x3FF},
    {"OUT_ANALOG10_3", OUT_ANALOG10_3, 0x3FF},
    {"OUT_ANALOG10_4", OUT_ANALOG10_4, 0x3FF},
    {"OUT_ANALOG10_5", OUT_ANALOG10_5, 0x3FF},
    {"OUT_ANALOG10_6", OUT_ANALOG10_6, 0x3FF},
    {"OUT_ANALOG12_1", OUT_ANALOG12_1, 0xFFF},
    {"OUT_ANALOG12_2", OUT_ANALOG12_2, 0xFFF},
    {"OUT_ANALOG12_3", OUT_ANALOG12_3, 0xFFF},
    {"OUT_DIGITAL8_1", OUT_DIGITAL8_1, 0xFF},
    {"OUT_DIGITAL8_2", OUT_DIGITAL8_2, 0xFF},
    {"OUT_DIGITAL16_1", OUT_DIGITAL16_1, 0xFFFF},
    {"OUT_DIGITAL16_2", OUT_DIGITAL16_2, 0xFFFF},
    {"OUT_DIGITAL32", OUT_DIGITAL32, 0xFFFFFFFF},
    {"OUT_ANALOG16_1", OUT_ANALOG16_1, 0xFFFF},
    {"OUT_ANALOG16_2", OUT_ANALOG16_2, 0xFFFF},
    {"OUT_ANALOG16_3", OUT_ANALOG16_3, 0xFFFF},
    {"OUT_SERIAL1", OUT_SERIAL1, 0},
    {"OUT_LASER1_BITS", OUT_LASER1_BITS, 0xFF},
    {"OUT_LASER2_BITS", OUT_LASER2_BITS, 0xFF},
    {"OUT_SERIAL2", OUT_SERIAL2, 0},
};

const OutputName* find_output(const std::string& name) {
    for (const OutputName& row : kOutputNames)
        if (name == row.name) return &row;
    return nullptr;
}

const OutputName* find_output(uint32_t flag) {
    for (const OutputName& row : kOutputNames)
        if (flag == row.flag) return &row;
    return nullptr;
}

std::string flag_names(uint32_t flags) {
    if (flags == 0) return "none";
    std::string out;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t flag = 1u << bit;
        if (!(flags & flag)) continue;
        if (!out.empty()) out += '|';
        const OutputName* row = find_output(flag);
        out += row ? row->name : "bit" + std::to_string(bit);
    }
    return out;
}
