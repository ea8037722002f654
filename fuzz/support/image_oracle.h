// What a load of any byte string must give, from the workbench's own image
// table (hostside/formats/image_layout), not from the plug-in's: fields the
// version holds come from the bytes; fields it lacks, and fields lying wholly
// past the end of a short input, take their defaults; the bytes of a field cut
// by the end read as zero (the plug-in's documented choice for short input).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "plugin/record/instance_data.h"
#include "hostside/formats/image_layout.h"

DecodedImage expected_load(const uint8_t* data, size_t length);

// The save of a record loaded from `data`: version 7, length 472, the fields above.
std::array<uint8_t, kImageSize> expected_save(const DecodedImage& loaded);

// Name of the first field where the record differs from the expectation, or null.
const char* first_difference(const InstanceData& record, const DecodedImage& expected);
