// Building the controller descriptions a host reports to the plug-in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include <vaxo/host_records.h>

// A taken description (valid flag set) of controller `index` offering
// `capabilities`, with occupied entries as (output flag, bits) pairs; entries
// past the twelve the block holds are dropped.
ControllerConfig make_controller(uint8_t index, uint32_t capabilities,
                                 std::initializer_list<std::pair<uint32_t, uint32_t>> occupied = {});
