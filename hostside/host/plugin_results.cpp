#include "hostside/host/plugin_results.h"

#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>
#include <wx/bitmap.h>

#include <vaxo/qelt.h>
#include "hostside/formats/image_layout.h"
#include "hostside/formats/packet_layout.h"
#include "hostside/formats/write_all.h"

namespace {

constexpr const char* kSaveExport = "vaxo_get_save_data";
constexpr const char* kPacketExport = "vaxo_get_bin_value";

uint32_t header_word(const uint8_t* header, size_t offset) {
    uint32_t word;
    std::memcpy(&word, header + offset, sizeof word);
    return word;
}

}  // namespace

PluginContractError::PluginContractError(const std::string& what, const char* export_name)
    : std::runtime_error("plug-in returned " + what + " from " + export_name) {}

bool copy_plugin_bytes(const void* address, size_t size, uint8_t* into) {
    if (size == 0) return true;
    if (!address) return false;
    // The kernel reads for us: an address that is not mapped is an error
    // code, not a fault in the host.
    iovec local{into, size};
    iovec remote{const_cast<void*>(address), size};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(size)) return true;
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return false;
    // Where the call is not allowed, a pipe tells readable memory apart too.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const size_t step = std::min<size_t>(size - done, 4096);
        ok = write_all(pipe_ends[1], static_cast<const uint8_t*>(address) + done, step) &&
             ::read(pipe_ends[0], into + done, step) == static_cast<ssize_t>(step);
        done += step;
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return ok;
}

bool icon_readable(const void* icon) {
    uint8_t copy[sizeof(wxBitmap)];
    return !icon || copy_plugin_bytes(icon, sizeof copy, copy);
}

uint32_t checked_save_data(const uint8_t* data, uint32_t length, uint8_t* into) {
    auto sized = [length] { return " (length " + std::to_string(length) + ")"; };
    if (!data) throw PluginContractError("a null save buffer" + sized(), kSaveExport);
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
