// The twelve entry points. Each recovers the element's record from the host
// record and calls the plain C++ of its subsystem; nothing throws across.
#include "vaxo_exports.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <wx/window.h>

#include "../output/controller_table.h"
#include "../output/output_packet.h"
#include "../panel/event_handler.h"
#include "icons.h"
#include "instance_data.h"
#include "save_image.h"

#define VAXO_EXPORT __attribute__((visibility("default")))

namespace {

// Shared by every element and by both directions: a save builds its image
// here, a load keeps its working copy of the input here.
uint8_t g_save_buffer[SAVE_IMAGE_SIZE];

constexpr int32_t kOk = 1;
constexpr int32_t kOutOfMemory = 11;
constexpr int32_t kResetDone = 9;

}  // namespace

extern "C" {

VAXO_EXPORT int32_t vaxo_get_ui_parameters(UiParameters* parameters) noexcept {
    parameters->name = L"Custom Output";
    parameters->description = L"Set output data at the scanner controller";
    parameters->large_icon = make_icon(kLargeIconXpm);
    parameters->small_icon = make_icon(kSmallIconXpm);
    parameters->element_flags = 31;
    parameters->element_group = 8;
    return kOk;
}

VAXO_EXPORT void vaxo_set_config_info(const ControllerConfig* config) noexcept {
    if (config) take_controller_config(*config);
}

VAXO_EXPORT int32_t vaxo_create_instance(HostInstance* instance) noexcept {
    auto* record = static_cast<InstanceData*>(std::malloc(sizeof(InstanceData)));
    instance->plugin_data = record;
    if (!record) return kOutOfMemory;
    init_from_template(*record);

    if (!g_panel) {
        g_panel = new (std::nothrow) EventHandler;
        if (!g_panel) return kOutOfMemory;  // the record stays attached
    }
    g_panel->current_instance = instance;

    if (instance->parent_window && instance->parent_window->GetChildren().empty())
        return create_panel(instance);
    return kOk;
}

VAXO_EXPORT int32_t vaxo_delete_instance(HostInstance* instance) noexcept {
    // A panel still bound to this element must not reach the freed record.
    if (g_panel && g_panel->current_instance == instance) g_panel->current_instance = nullptr;
    std::free(instance->plugin_data);
    return kOk;
}

VAXO_EXPORT void vaxo_select(HostInstance* instance, uint32_t select_flags, uint8_t selected) noexcept {
    if (!instance) {
        if (g_panel) g_panel->current_instance = nullptr;
        return;
    }
    if (!g_panel && instance->parent_window && selected == 1) create_panel(instance);
    if (g_panel) g_panel->current_instance = instance;
    if (!instance->parent_window || selected != 1) return;
    show_element(instance, select_flags);
}

VAXO_EXPORT int32_t vaxo_reset_gui(void) noexcept {
    g_capability_flags = 0;
    delete g_panel;
    g_panel = nullptr;
    return kResetDone;
}

VAXO_EXPORT const uint8_t* vaxo_get_save_data(HostInstance* instance, uint32_t* length_out) noexcept {
    *length_out = SAVE_IMAGE_SIZE;
    save_image(*record_of(instance), g_save_buffer);
    return g_save_buffer;
}

VAXO_EXPORT int32_t vaxo_set_loaded_data(HostInstance* instance, uint32_t length,
                                         const uint8_t* data) noexcept {
    const uint32_t present = data ? std::min(length, SAVE_IMAGE_SIZE) : 0;
    // The input goes into the buffer first and is decoded from there: the one
    // copy a load needs. memmove, because a host may hand the save buffer itself
    // back (to duplicate an element); only the bytes past the input are cleared.
    if (present) std::memmove(g_save_buffer, data, present);
    std::memset(g_save_buffer + present, 0, sizeof g_save_buffer - present);
    load_padded_image(*record_of(instance), g_save_buffer, present);
    return kOk;
}

VAXO_EXPORT void vaxo_set_refresh_callback(HostInstance* instance, RefreshCallback callback) noexcept {
    record_of(instance)->refresh_callback = callback;
}

VAXO_EXPORT int32_t vaxo_get_bin_value(HostInstance* instance, uint32_t* flags_out, OutputPacket** packet_out,
                                       uint32_t* controller_out, int32_t* code_out) noexcept {
    InstanceData& record = *record_of(instance);
    *controller_out = record.controller_index;
    *code_out = kStreamCode;
    const PacketResult result = build_output_packet(record);
    if (result == PacketResult::done) {
        *flags_out = kPacketFlags;
        *packet_out = record.output_packet;
    }
    return static_cast<int32_t>(result);
}

VAXO_EXPORT void vaxo_release_bin_data(HostInstance* instance) noexcept {
    release_output_packet(*record_of(instance));
}

VAXO_EXPORT bool vaxo_continuous_stream(HostInstance* instance, uint32_t* controller_out,
                                        int32_t* code_out) noexcept {
    *controller_out = record_of(instance)->controller_index;
    *code_out = kStreamCode;
    return true;
}

}  // extern "C"
