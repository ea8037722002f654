// The twelve entry points. Each recovers the element's record from the host
// record and calls the plain C++ of its subsystem; nothing throws across.
//
// Rationale: the C++ inside may throw (std::bad_alloc from a string, a control or
// a conversion, or whatever the host's translator throws). Every export catches
// at this boundary and answers with its failure value, so running out of memory
// costs the host one call, not its process. An element whose creation failed
// (plugin_data null) is answered the same way by every per-element export.
#include <vaxo/vaxo_exports.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <wx/window.h>

#include "plugin/output/controller_table.h"
#include "plugin/output/output_packet.h"
#include "plugin/panel/event_handler.h"
#include "plugin/record/icons.h"
#include "plugin/record/instance_data.h"
#include "plugin/record/save_image.h"

#define VAXO_EXPORT __attribute__((visibility("default")))

namespace {

// Shared by every element: a save builds its image here. A load decodes
// straight into the record and leaves it alone.
alignas(64) uint8_t g_save_buffer[SAVE_IMAGE_SIZE];

// A host record's text that could not be made is left empty, not half made.
void assign_text(wxString& field, const wchar_t* text) noexcept {
    try {
        field = text;
    } catch (...) {
        field.clear();
    }
}

}  // namespace

extern "C" {

VAXO_EXPORT int32_t vaxo_get_ui_parameters(UiParameters* parameters) noexcept {
    assign_text(parameters->name, L"Custom Output");
    assign_text(parameters->description, L"Set output data at the scanner controller");
    parameters->large_icon = make_icon(kLargeIconXpm);
    parameters->small_icon = make_icon(kSmallIconXpm);
    parameters->element_flags = VAXO_ELEMENT_FLAGS;
    parameters->element_group = VAXO_ELEMENT_GROUP;
    return VAXO_OK;
}

VAXO_EXPORT void vaxo_set_config_info(const ControllerConfig* config) noexcept {
    if (config) take_controller_config(*config);
}

VAXO_EXPORT int32_t vaxo_create_instance(HostInstance* instance) noexcept {
    auto* record = new (std::nothrow) InstanceData;
    instance->plugin_data = record;
    if (!record) return VAXO_OUT_OF_MEMORY;
    init_from_template(*record);

    // From here on a failure leaves the record attached, as a failed controller
    // allocation always did; the host frees it with vaxo_delete_instance.
    // The panel is bound to the new element only when it is built for it: an
    // element made without a window (to build a packet, while reading a job)
    // must not take the panel from the element it shows.
    try {
        panel_controller();
        if (instance->parent_window && instance->parent_window->GetChildren().empty())
            return create_panel(instance);
        return VAXO_OK;
    } catch (...) {
        return VAXO_OUT_OF_MEMORY;  // a half-built panel was taken down by create_panel
    }
}

VAXO_EXPORT int32_t vaxo_delete_instance(HostInstance* instance) noexcept {
    // A panel still bound to this element must not reach the freed record; what
    // was typed for it goes with it.
    if (g_panel && g_panel->current_instance == instance) {
        g_panel->current_instance = nullptr;
        g_panel->DropTypedText();
    }
    delete record_of(instance);
    return VAXO_OK;
}

VAXO_EXPORT void vaxo_select(HostInstance* instance, uint32_t select_flags, uint8_t selected) noexcept {
    try {
        // What the user typed belongs to the element it was typed for. The
        // refresh callback this may call can reset the panel: g_panel is read
        // again afterwards.
        if (g_panel && (instance != g_panel->current_instance || selected == VAXO_SELECTED)) g_panel->CommitTypedText();
        if (!instance) {
            if (g_panel) g_panel->current_instance = nullptr;
            return;
        }
        // A controller whose panel went with its window (or whose build failed)
        // builds afresh, as one after a reset would.
        const bool needs_panel = !g_panel || g_panel->panel_lost;
        if (needs_panel && instance->parent_window && selected == VAXO_SELECTED) create_panel(instance);
        if (g_panel) g_panel->current_instance = instance;
        if (!instance->parent_window || selected != VAXO_SELECTED) return;
        if (g_panel && in_refresh_callback()) g_panel->ShowLater(instance, select_flags);
        else show_element(instance, select_flags);
    } catch (...) {
        // Nothing to report: the panel shows what it could and edits nothing meanwhile.
    }
}

VAXO_EXPORT int32_t vaxo_reset_gui(void) noexcept {
    try {
        if (g_panel) g_panel->CommitTypedText();  // may call the host, which may reset first
    } catch (...) {
    }
    g_capability_flags = 0;
    delete g_panel;
    g_panel = nullptr;
    return VAXO_RESET_DONE;
}

VAXO_EXPORT const uint8_t* vaxo_get_save_data(HostInstance* instance, uint32_t* length_out) noexcept {
    const InstanceData* record = record_of(instance);
    *length_out = 0;
    if (!record) return nullptr;
    save_image(*record, g_save_buffer);  // copies and swaps: nothing to fail
    *length_out = SAVE_IMAGE_SIZE;
    return g_save_buffer;
}

VAXO_EXPORT int32_t vaxo_set_loaded_data(HostInstance* instance, uint32_t length,
                                         const uint8_t* data) noexcept {
    InstanceData* record = record_of(instance);
    if (!record) return VAXO_OUT_OF_MEMORY;  // its creation ran out of memory: nothing to load into
    // Decoded straight into the record: the buffer is the save's, and a load
    // leaves nothing in it that a later call could rely on.
    load_image(*record, data, length);
    return VAXO_OK;
}

VAXO_EXPORT void vaxo_set_refresh_callback(HostInstance* instance, RefreshCallback callback) noexcept {
    if (InstanceData* record = record_of(instance)) record->refresh_callback = callback;
}

VAXO_EXPORT int32_t vaxo_get_bin_value(HostInstance* instance, uint32_t* flags_out, OutputPacket** packet_out,
                                       uint32_t* controller_out, int32_t* code_out) noexcept {
    InstanceData* record = record_of(instance);
    if (!record) return VAXO_OUT_OF_MEMORY;  // no record, no controller to report
    *controller_out = record->controller_index;
    *code_out = VAXO_STREAM_CODE;
    // Filling the block takes no memory: the texts go out as stored bytes.
    const PacketResult result = build_output_packet(*record);
    if (result == PacketResult::done) {
        *flags_out = VAXO_PACKET_FLAGS;
        *packet_out = record->output_packet;
    }
    return static_cast<int32_t>(result);
}

VAXO_EXPORT void vaxo_release_bin_data(HostInstance* instance) noexcept {
    if (InstanceData* record = record_of(instance)) release_output_packet(*record);
}

VAXO_EXPORT bool vaxo_continuous_stream(HostInstance* instance, uint32_t* controller_out,
                                        int32_t* code_out) noexcept {
    const InstanceData* record = record_of(instance);
    if (!record) return false;
    *controller_out = record->controller_index;
    *code_out = VAXO_STREAM_CODE;
    return true;
}

}  // extern "C"
