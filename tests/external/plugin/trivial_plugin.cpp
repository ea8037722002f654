// The smallest plug-in an outside author could write against the installed
// SDK: the twelve exports, a record per element holding the loaded image, and
// a packet whose first serial text says how many bytes were loaded, so the
// host's output shows the whole round trip.
#include <new>
#include <string>
#include <vector>

#include <vaxo/qelt.h>
#include <vaxo/qeltwx.h>
#include <vaxo/vaxo_exports.h>

namespace {

// The host's HostInstance carries one of these records in plugin_data, made in
// vaxo_create_instance and deleted in vaxo_delete_instance. Image bytes come in through
// vaxo_set_loaded_data and go out through vaxo_get_save_data, and vaxo_get_bin_value reports their
// count in a packet. Apart from deletion, the functions that use the record do so without a null
// check, so creation must have succeeded first.
struct Element {
    std::vector<uint8_t> image;
    RefreshCallback refresh = nullptr;
    // Non-null while a packet is out, which is how vaxo_get_bin_value knows to refuse a second
    // one.
    qelt_bin_data* packet = nullptr;
};

Element* element_of(HostInstance* instance) { return static_cast<Element*>(instance->plugin_data); }

// Must cover the text field: it starts at 56 and takes 200 bytes, so it ends at 256, within 464.
constexpr uint32_t kDataSize = 464;
constexpr uint32_t kSerialText1 = 56;  // in the data area
constexpr int kSerialTextLength = 200;

}  // namespace

extern "C" {

int32_t vaxo_get_ui_parameters(UiParameters* parameters) noexcept {
    parameters->name = "Trivial output";
    parameters->description = "Built outside the source tree";
    parameters->large_icon = parameters->small_icon = nullptr;
    parameters->element_flags = parameters->element_group = 0;
    return VAXO_OK;
}

void vaxo_set_config_info(const ControllerConfig*) noexcept {}

int32_t vaxo_create_instance(HostInstance* instance) noexcept {
    // The function is noexcept, so a throwing new would end the process; the nothrow form gives a
    // null to report instead.
    instance->plugin_data = new (std::nothrow) Element;
    return instance->plugin_data ? VAXO_OK : VAXO_OUT_OF_MEMORY;
}

int32_t vaxo_delete_instance(HostInstance* instance) noexcept {
    Element* element = element_of(instance);
    // A packet still out is released here, before the record holding the only stored pointer to it
    // goes.
    if (element) qelt_util_release_bin_data(element->packet);
    delete element;
    instance->plugin_data = nullptr;
    return VAXO_OK;
}

void vaxo_select(HostInstance*, uint32_t, uint8_t) noexcept {}

int32_t vaxo_reset_gui(void) noexcept { return VAXO_RESET_DONE; }

const uint8_t* vaxo_get_save_data(HostInstance* instance, uint32_t* length_out) noexcept {
    const Element* element = element_of(instance);
    *length_out = static_cast<uint32_t>(element->image.size());
    // The pointer is into the record's own vector, so a later vaxo_set_loaded_data or deletion can
    // invalidate it. For an empty image the length is 0 and the pointer may be null.
    return element->image.data();
}

int32_t vaxo_set_loaded_data(HostInstance* instance, uint32_t length, const uint8_t* data) noexcept {
    // A bad_alloc must not leave a noexcept function, so it becomes a return code.
    try {
        element_of(instance)->image.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return VAXO_OUT_OF_MEMORY;
    }
    return VAXO_OK;
}

void vaxo_set_refresh_callback(HostInstance* instance, RefreshCallback callback) noexcept {
    element_of(instance)->refresh = callback;
}

int32_t vaxo_get_bin_value(HostInstance* instance, uint32_t* flags_out, OutputPacket** packet_out,
                           uint32_t* controller_out, int32_t* code_out) noexcept {
    Element* element = element_of(instance);
    *controller_out = 0;
    *code_out = VAXO_STREAM_CODE;
    // Controller and code are already written when this refuses; flags and packet are left
    // untouched.
    if (element->packet) return VAXO_PACKET_OUTSTANDING;
    element->packet = qelt_util_alloc_bin_data(VAXO_PACKET_CODE_A, VAXO_PACKET_CODE_B, 0, kDataSize);
    if (!element->packet) return VAXO_OUT_OF_MEMORY;
    const std::string text = "external plug-in, " + std::to_string(element->image.size()) + "-byte image";
    char* serial = reinterpret_cast<char*>(qelt_bin_bytes(element->packet) + QELT_BIN_HEADER_SIZE + kSerialText1);
    qelt_unicode_stringToCharASCII(wxString::FromUTF8(text), serial, kSerialTextLength - 1);
    *flags_out = 0;
    *packet_out = element->packet;
    return VAXO_OK;
}

void vaxo_release_bin_data(HostInstance* instance) noexcept {
    Element* element = element_of(instance);
    qelt_util_release_bin_data(element->packet);
    // Without this reset the next vaxo_get_bin_value would report a packet still outstanding.
    element->packet = nullptr;
}

bool vaxo_continuous_stream(HostInstance*, uint32_t* controller_out, int32_t* code_out) noexcept {
    *controller_out = 0;
    *code_out = VAXO_STREAM_CODE;
    return true;
}

}  // extern "C"
