// A plug-in built only for the validator's own tests: it wraps the real one
// (opened with dlopen) and breaks exactly one thing of the host contract,
// chosen at build time by FAULT:
//   stale_load      a short load keeps the save buffer's earlier bytes
//   double_refresh  every edit calls the host's refresh callback twice
//   mask_bit        an edit leaves a mask bit under an output that is off
//   crash           vaxo_continuous_stream dies with SIGSEGV
//   locale          showing an element changes the process locale
//   hang            vaxo_get_ui_parameters never returns
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

#include "hostside/host/plugin_library.h"

#define FAULT_stale_load 1
#define FAULT_double_refresh 2
#define FAULT_mask_bit 3
#define FAULT_crash 4
#define FAULT_locale 5
#define FAULT_hang 6
#define FAULT_IS(name) (FAULT == FAULT_##name)

namespace {

// Opened on first use, with the loader every host-side program shares:
// loading this library runs no code either.
const VaxoExports& real() {
    static const PluginLibrary library(REAL_PLUGIN);
    if (!library.ok()) {
        std::fprintf(stderr, "faulty plug-in: %s\n", library.error().c_str());
        std::abort();
    }
    return library.exports();
}

constexpr uint32_t kImageSize = 472;
const uint8_t* g_last_save_buffer = nullptr;
std::map<HostInstance*, RefreshCallback> g_host_callbacks;

// Offsets in the saved image of the bit groups' flags and masks.
struct GroupInImage {
    uint32_t flag;
    uint16_t mask_offset;
};
const GroupInImage kGroups[] = {
    {1u << 23, 269}, {1u << 24, 270}, {1u << 13, 32}, {1u << 14, 33}, {1u << 15, 38}, {1u << 16, 40}, {1u << 17, 56},
};

void break_a_mask(HostInstance* instance) {
    uint32_t length = 0;
    const uint8_t* saved = real().get_save_data(instance, &length);
    if (!saved || length != kImageSize) return;
    uint8_t image[kImageSize];
    std::memcpy(image, saved, sizeof image);
    const uint32_t flags = uint32_t{image[4]} << 24 | uint32_t{image[5]} << 16 | uint32_t{image[6]} << 8 | image[7];
    for (const GroupInImage& group : kGroups) {
        if (flags & group.flag) continue;
        image[group.mask_offset] |= 1;  // a bit to change on an output that is switched off
        real().set_loaded_data(instance, sizeof image, image);
        return;
    }
}

extern "C" void forward_refresh(uint64_t context, HostInstance* instance) {
    const auto it = g_host_callbacks.find(instance);
    if (it == g_host_callbacks.end() || !it->second) return;
    if (FAULT_IS(mask_bit)) break_a_mask(instance);
    it->second(context, instance);
    if (FAULT_IS(double_refresh)) it->second(context, instance);
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t vaxo_get_ui_parameters(UiParameters* p) noexcept {
    while (FAULT_IS(hang)) pause();
    return real().get_ui_parameters(p);
}
EXPORT void vaxo_set_config_info(const ControllerConfig* c) noexcept { real().set_config_info(c); }
EXPORT int32_t vaxo_create_instance(HostInstance* i) noexcept { return real().create_instance(i); }
EXPORT int32_t vaxo_delete_instance(HostInstance* i) noexcept {
    g_host_callbacks.erase(i);
    return real().delete_instance(i);
}
EXPORT void vaxo_select(HostInstance* i, uint32_t flags, uint8_t selected) noexcept {
    real().select(i, flags, selected);
    if (FAULT_IS(locale) && i && selected == 1) {
        const char* now = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, now && std::strcmp(now, "C") == 0 ? "C.UTF-8" : "C");
    }
}
EXPORT int32_t vaxo_reset_gui(void) noexcept { return real().reset_gui(); }
EXPORT const uint8_t* vaxo_get_save_data(HostInstance* i, uint32_t* length) noexcept {
    g_last_save_buffer = real().get_save_data(i, length);
    return g_last_save_buffer;
}
EXPORT int32_t vaxo_set_loaded_data(HostInstance* i, uint32_t length, const uint8_t* data) noexcept {
    if (FAULT_IS(stale_load) && length < kImageSize && g_last_save_buffer) {
        uint8_t padded[kImageSize];
        std::memcpy(padded, g_last_save_buffer, sizeof padded);  // what the buffer held before
        if (length) std::memcpy(padded, data, length);
        return real().set_loaded_data(i, sizeof padded, padded);
    }
    return real().set_loaded_data(i, length, data);
}
EXPORT void vaxo_set_refresh_callback(HostInstance* i, RefreshCallback callback) noexcept {
    g_host_callbacks[i] = callback;
    real().set_refresh_callback(i, callback ? forward_refresh : nullptr);
}
EXPORT int32_t vaxo_get_bin_value(HostInstance* i, uint32_t* flags, OutputPacket** packet, uint32_t* controller,
                                  int32_t* code) noexcept {
    return real().get_bin_value(i, flags, packet, controller, code);
}
EXPORT void vaxo_release_bin_data(HostInstance* i) noexcept { real().release_bin_data(i); }
EXPORT bool vaxo_continuous_stream(HostInstance* i, uint32_t* controller, int32_t* code) noexcept {
    if (FAULT_IS(crash)) std::raise(SIGSEGV);
    return real().continuous_stream(i, controller, code);
}
