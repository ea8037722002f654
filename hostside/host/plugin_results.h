// What the plug-in hands back, checked against the contract before the host
// reads a byte of it. A result that breaks the contract is a
// PluginContractError naming the export, never a crash or a silent success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <vaxo/vaxo_exports.h>
#include "hostside/host/checked_copy.h"

class PluginContractError : public std::runtime_error {
public:
    // "plug-in returned WHAT from EXPORT"
    PluginContractError(const std::string& what, const char* export_name);
};

// True for an icon vaxo_get_ui_parameters may hand over: null (none) or
// readable memory the size of a bitmap.
bool icon_readable(const void* icon);

// The image vaxo_get_save_data returned, 1 to 472 readable bytes, copied
// into `into` (room for 472); its length.
uint32_t checked_save_data(const uint8_t* data, uint32_t length, uint8_t* into);

// The block vaxo_get_bin_value returned with status 1: readable, with the
// header of the block the plug-in must ask for (magic, codes 7 and 6, third
// word 0, data size 464), header and data area copied into `into` (room for
// both).
void checked_packet(OutputPacket* packet, uint8_t* into);
