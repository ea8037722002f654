/*
 * Takes the plug-in's results out of its memory with copy_plugin_bytes and throws
 * PluginContractError when a copy fails or a value is out of contract. Lengths and headers are
 * judged before the bytes that depend on them are copied, and the packet header is judged in the
 * host's own copy.
 */
#include "hostside/host/plugin_results.h"

#include <cstring>
#include <wx/bitmap.h>

#include <vaxo/qelt.h>
#include "hostside/formats/image_layout.h"
#include "hostside/formats/packet_layout.h"

namespace {

constexpr const char* kSaveExport = "vaxo_get_save_data";
constexpr const char* kPacketExport = "vaxo_get_bin_value";

// Copies the word out because a byte pointer need not be aligned for uint32_t; the value is in the
// host's byte order.
uint32_t header_word(const uint8_t* header, size_t offset) {
    uint32_t word;
    std::memcpy(&word, header + offset, sizeof word);
    return word;
}

}  // namespace

PluginContractError::PluginContractError(const std::string& what, const char* export_name)
    : std::runtime_error("plug-in returned " + what + " from " + export_name) {}

bool icon_readable(const void* icon) {
    // Raw storage that is thrown away: the copy only proves the memory readable, and no wxBitmap
    // is built from it.
    uint8_t copy[sizeof(wxBitmap)];
    return !icon || copy_plugin_bytes(icon, sizeof copy, copy);
}

uint32_t checked_save_data(const uint8_t* data, uint32_t length, uint8_t* into) {
    auto sized = [length] { return " (length " + std::to_string(length) + ")"; };
    if (!data) throw PluginContractError("a null save buffer" + sized(), kSaveExport);
    // The bound comes before the copy, since `into` has room for kImageSize bytes and no more.
    if (length == 0 || length > kImageSize)
        throw PluginContractError("a save buffer of " + std::to_string(length) + " bytes (an image is 1 to " +
                                      std::to_string(kImageSize) + ")",
                                  kSaveExport);
    if (!copy_plugin_bytes(data, length, into))
        throw PluginContractError("a save buffer that cannot be read" + sized(), kSaveExport);
    return length;
}

void checked_packet(OutputPacket* packet, uint8_t* into) {
    if (!packet) throw PluginContractError("status 1 without a packet", kPacketExport);
    const uint8_t* bytes = qelt_bin_bytes(packet);
    if (!copy_plugin_bytes(bytes, kPacketHeaderSize, into))
        throw PluginContractError("a packet pointer to memory that cannot be read", kPacketExport);
    // The header is judged before the data area is copied, so a block of another size is refused
    // without reading on. After a throw `into` may hold the header alone.
    const uint8_t* header = into;
    const bool asked_for = header_word(header, 0) == QELT_BIN_MAGIC && header[4] == kPacketBlockCodeA &&
                           header[5] == kPacketBlockCodeB && header_word(header, 8) == 0 &&
                           header_word(header, kPacketDataSizeOffset) == kPacketAreaSize;
    if (!asked_for)
        throw PluginContractError("a packet whose header is not that of a block of codes 7 and 6 with " +
                                      std::to_string(kPacketAreaSize) + " data bytes",
                                  kPacketExport);
    if (!copy_plugin_bytes(bytes + kPacketHeaderSize, kPacketAreaSize, into + kPacketHeaderSize))
        throw PluginContractError("a packet whose data area cannot be read", kPacketExport);
}
