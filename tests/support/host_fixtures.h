// Small builders for the records a host hands to the plug-in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "plugin/host_records.h"

// A taken controller description: valid flag set, the given index and
// capabilities, and occupied entries as (output flag, bits) pairs.
ControllerConfig make_controller(uint8_t index, uint32_t capabilities,
                                 std::initializer_list<std::pair<uint32_t, uint32_t>> occupied = {});

// A zeroed host record with the given parent window.
HostInstance make_host_instance(wxWindow* parent = nullptr, uint64_t refresh_context = 0);
