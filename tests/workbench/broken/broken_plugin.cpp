// A plug-in built only for the workbench's own tests: it wraps the real one
// (opened with dlopen) and hands the host one broken result, or misbehaves
// while it is loaded, chosen at build time by FAULT:
//   save_null        vaxo_get_save_data answers null with length 0
//   save_null_full   null with a length of 472
//   save_empty       a buffer with a length of 0
//   save_overlong    a 16-byte buffer with a length of 0xFFFFFFFF
//   packet_garbage   vaxo_get_bin_value succeeds with a pointer to nothing
//   packet_null      vaxo_get_bin_value succeeds with no packet
//   packet_header    a packet whose header is not the one asked for
//   icon_garbage     vaxo_get_ui_parameters hands over a small icon pointing to nothing
//   load_prints      its constructor prints to standard output
//   load_exits       its constructor ends the process with status 0
//   load_closes      its constructor closes descriptors 0, 1 and 2
//   load_chdir       its constructor changes the working directory
//   call_exits       vaxo_get_bin_value ends the process with status 0
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <wx/bitmap.h>

#include "hostside/host/plugin_library.h"
#include <vaxo/qelt.h>

#define FAULT_save_null 1
#define FAULT_save_null_full 2
#define FAULT_save_empty 3
#define FAULT_save_overlong 4
#define FAULT_packet_garbage 5
#define FAULT_packet_null 6
#define FAULT_packet_header 7
#define FAULT_load_prints 8
#define FAULT_load_exits 9
#define FAULT_load_closes 10
#define FAULT_load_chdir 11
#define FAULT_call_exits 12
#define FAULT_icon_garbage 13
#define FAULT_IS(name) (FAULT == FAULT_##name)

namespace {

const VaxoExports& real() {
    static const PluginLibrary library(REAL_PLUGIN);
    if (!library.ok()) {
        std::fprintf(stderr, "broken plug-in: %s\n", library.error().c_str());
        std::abort();
    }
    return library.exports();
}

__attribute__((constructor)) void misbehave_while_loading() {
    if (FAULT_IS(load_prints)) std::printf("the plug-in says hello\n"), std::fflush(stdout);
    if (FAULT_IS(load_exits)) std::exit(0);
    if (FAULT_IS(load_closes)) close(0), close(1), close(2);
    if (FAULT_IS(load_chdir)) (void)!chdir(BROKEN_PLUGIN_DIR);
}

uint8_t g_small_buffer[16];
uint8_t g_bad_packet[QELT_BIN_HEADER_SIZE + 464];

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t vaxo_get_ui_parameters(UiParameters* p) noexcept {
    const int32_t status = real().get_ui_parameters(p);
    if (FAULT_IS(icon_garbage)) {
        delete p->small_icon;
        p->small_icon = reinterpret_cast<wxBitmap*>(uintptr_t{0x10});
    }
    return status;
}
EXPORT void vaxo_set_config_info(const ControllerConfig* c) noexcept { real().set_config_info(c); }
EXPORT int32_t vaxo_create_instance(HostInstance* i) noexcept { return real().create_instance(i); }
EXPORT int32_t vaxo_delete_instance(HostInstance* i) noexcept { return real().delete_instance(i); }
EXPORT void vaxo_select(HostInstance* i, uint32_t flags, uint8_t selected) noexcept { real().select(i, flags, selected); }
EXPORT int32_t vaxo_reset_gui(void) noexcept { return real().reset_gui(); }
EXPORT const uint8_t* vaxo_get_save_data(HostInstance* i, uint32_t* length) noexcept {
    const uint8_t* data = real().get_save_data(i, length);
    if (FAULT_IS(save_null)) return *length = 0, nullptr;
    if (FAULT_IS(save_null_full)) return *length = 472, nullptr;
    if (FAULT_IS(save_empty)) return *length = 0, data;
    if (FAULT_IS(save_overlong)) return *length = 0xFFFFFFFFu, g_small_buffer;
    return data;
}
EXPORT int32_t vaxo_set_loaded_data(HostInstance* i, uint32_t length, const uint8_t* data) noexcept {
    return real().set_loaded_data(i, length, data);
}
EXPORT void vaxo_set_refresh_callback(HostInstance* i, RefreshCallback callback) noexcept {
    real().set_refresh_callback(i, callback);
}
EXPORT int32_t vaxo_get_bin_value(HostInstance* i, uint32_t* flags, OutputPacket** packet, uint32_t* controller,
                                  int32_t* code) noexcept {
    if (FAULT_IS(call_exits)) std::exit(0);
    const int32_t status = real().get_bin_value(i, flags, packet, controller, code);
    if (status != VAXO_OK || !(FAULT_IS(packet_garbage) || FAULT_IS(packet_null) || FAULT_IS(packet_header))) return status;
    real().release_bin_data(i);  // the host is handed something else
    if (FAULT_IS(packet_garbage)) *packet = reinterpret_cast<OutputPacket*>(uintptr_t{0x10});
    if (FAULT_IS(packet_null)) *packet = nullptr;
    if (FAULT_IS(packet_header)) {
        std::memset(g_bad_packet, 0, sizeof g_bad_packet);
        *packet = reinterpret_cast<OutputPacket*>(g_bad_packet);  // no magic, no codes, no size
    }
    return status;
}
EXPORT void vaxo_release_bin_data(HostInstance* i) noexcept { real().release_bin_data(i); }
EXPORT bool vaxo_continuous_stream(HostInstance* i, uint32_t* controller, int32_t* code) noexcept {
    return real().continuous_stream(i, controller, code);
}
