// The job the README runs: two controllers, five elements that show a value,
// masks leaving bits alone, a laser port switching from value to bit mode,
// occupied bits, the pulse and a serial text. Images come from the
// workbench's own encoder.
#pragma once

#include <initializer_list>
#include <string>

#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include "hostside/formats/image_layout.h"
#include "hostside/formats/job_file.h"

struct ExampleField {
    const char* name;
    int64_t value;
    const char* text = nullptr;
};

inline std::vector<uint8_t> example_image(std::initializer_list<ExampleField> fields) {
    DecodedImage image = default_image();
    for (const ExampleField& field : fields) {
        DecodedField* found = find_field(image, field.name);
        if (field.text) found->text = field.text;
        else found->values.at(0) = field.value;
    }
    return encode_image(image);
}

inline Job run_example_job() {
    Job job;
    job.controllers = {
        {"Scanner A", make_controller(0, OUT_LASER1_VALUE | OUT_LASER1_BITS | OUT_DIGITAL8_1 | OUT_SERIAL1,
                                      {{OUT_DIGITAL8_1, 0x03}})},
        {"Scanner B", make_controller(1, OUT_ANALOG10_1)},
    };
    job.elements = {
        {"Laser on", example_image({{"output_flags", OUT_LASER1_VALUE}, {"laser_value", 165},
                                    {"pulse_flags", PULSE_ENABLED}, {"pulse_duration_us", 250000}})},
        {"Low nibble", example_image({{"output_flags", OUT_DIGITAL8_1}, {"digital8_value", 0x05},
                                      {"digital8_mask", 0x0F}})},
        {"Laser bit 7 off", example_image({{"output_flags", OUT_LASER1_BITS}, {"laser_value", 0x00},
                                           {"laser_bits_mask", 0x80}})},
        {"Level on B", example_image({{"controller_index", 1}, {"output_flags", OUT_ANALOG10_1},
                                      {"analog10_value", 512}})},
        {"Say GO", example_image({{"output_flags", OUT_DIGITAL8_1 | OUT_SERIAL1}, {"digital8_value", 0x80},
                                  {"digital8_mask", 0x80}, {"serial_text1", 0, "GO[CR]"}})},
    };
    return job;
}
