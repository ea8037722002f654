/*
 * Plays the host's part towards the plug-in: it calls the exported functions and owns the element
 * records they work on. An element is created, then loaded, saved, run or selected, and finally
 * deleted, which releases its plug-in data before the record. The host tracks the selected element
 * so that the panel is unbound before that record goes away. Results of saves and runs are handed
 * out as copies.
 */
#include "workbench/host/plugin_host.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <wx/bitmap.h>

#include "hostlib/qelt/qelt.h"

namespace {

// The refresh context of every element is the Element itself.
extern "C" void host_refresh(uint64_t context, HostInstance*) {
    // The context is the address that create_element stored. Elements are held by pointer, so that
    // address stays valid when the list grows or shrinks around them.
    auto* element = reinterpret_cast<Element*>(context);
    element->changed = true;
    if (element->owner->on_refresh) element->owner->on_refresh(*element);
}

// The data block library's header keeps the data size at offset 12 (qelt.h).
constexpr size_t kHeaderDataSizeOffset = 12;

}  // namespace

// Defaulted here, where wx/bitmap.h is included, because deleting an icon through its owning
// pointer needs the complete type.
ElementType::ElementType() = default;
ElementType::~ElementType() = default;
ElementType::ElementType(ElementType&&) noexcept = default;

PluginHost::PluginHost(const VaxoExports& exports, qeltTranslator* translator)
    : exports_(exports), translator_(translator) {}

// Each delete_element call removes the last entry, so the loop ends with an empty list while the
// exports are still usable.
PluginHost::~PluginHost() {
    while (!elements_.empty()) delete_element(elements_.back().get());
}

ElementType PluginHost::element_type() const {
    UiParameters parameters;
    // Only this array is cleared bytewise; the structure also holds string objects, whose
    // constructed state must not be overwritten.
    std::memset(static_cast<void*>(parameters.host_private_0), 0, sizeof parameters.host_private_0);
    parameters.large_icon = parameters.small_icon = nullptr;
    parameters.element_flags = parameters.element_group = 0;
    exports_.get_ui_parameters(&parameters);
    ElementType type;
    type.name = parameters.name.utf8_string();
    type.description = parameters.description.utf8_string();
    type.large_icon.reset(parameters.large_icon);  // the icons pass to the host
    type.small_icon.reset(parameters.small_icon);
    type.element_flags = parameters.element_flags;
    type.element_group = parameters.element_group;
    return type;
}

// Copies the set first and passes pointers into the host's own copy, so they don't depend on how
// long the caller keeps `set`. The next report replaces that copy.
void PluginHost::report_controllers(const ControllerSet& set) {
    controllers_ = set;
    for (const Controller& controller : controllers_) exports_.set_config_info(&controller.config);
}

// Returns null when the plug-in fails, with `status` still set for the caller. On success the host
// keeps ownership, and the returned pointer is valid until delete_element or the host's
// destruction.
Element* PluginHost::create_element(const std::string& name, wxWindow* window, int32_t& status) {
    auto element = std::make_unique<Element>();
    // Zeroed before the call, so that a null plugin_data afterwards shows that the plug-in
    // attached nothing.
    std::memset(static_cast<void*>(&element->host), 0, sizeof element->host);
    element->host.parent_window = window;
    element->host.translator = translator_;
    element->host.refresh_context = reinterpret_cast<uint64_t>(element.get());
    element->name = name;
    element->owner = this;
    status = exports_.create_instance(&element->host);
    if (!element->host.plugin_data) return nullptr;  // nothing of the plug-in's to free
    // The plug-in attached data and still reported failure, so that data has to be released before
    // the record is dropped.
    if (status != 1) {
        exports_.delete_instance(&element->host);
        return nullptr;
    }
    exports_.set_refresh_callback(&element->host, &host_refresh);
    elements_.push_back(std::move(element));
    selected_ = elements_.back().get();  // creation binds the panel to it
    return selected_;
}

void PluginHost::delete_element(Element* element) {
    // From the back: closing a job deletes its elements last first, and each
    // is then found at once, so a close takes as long as the deletes.
    const auto found =
        std::find_if(elements_.rbegin(), elements_.rend(), [&](const auto& e) { return e.get() == element; });
    if (found == elements_.rend()) return;
    // A reverse iterator's base() points one past its element, hence the step first: for the last
    // of three elements this gives index 2, the one to erase.
    const auto it = std::next(found).base();
    if (selected_ == element) {
        exports_.select(nullptr, 0, 0);  // no event may reach the freed record
        selected_ = nullptr;
    }
    // The plug-in's packet and instance go first, while the record they hang on still exists;
    // erasing then frees the record.
    exports_.release_bin_data(&element->host);
    exports_.delete_instance(&element->host);
    elements_.erase(it);
}

void PluginHost::select(Element* element, uint32_t select_flags) {
    selected_ = element;
    exports_.select(element ? &element->host : nullptr, select_flags, 1);
}

void PluginHost::load(Element& element, const std::vector<uint8_t>& image) {
    exports_.set_loaded_data(&element.host, static_cast<uint32_t>(image.size()), image.data());
}

std::vector<uint8_t> PluginHost::save(Element& element) {
    uint32_t length = 0;
    const uint8_t* data = exports_.get_save_data(&element.host, &length);
    // No data gives an empty vector; otherwise the bytes are copied out of the plug-in's buffer.
    return data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

PacketRun PluginHost::run(Element& element) {
    PacketRun run;
    OutputPacket* packet = nullptr;
    run.info.status = exports_.get_bin_value(&element.host, &run.info.flags, &packet, &run.info.controller,
                                             &run.info.code);
    if (run.info.status == 1 && packet) {
        const uint8_t* bytes = qelt_bin_bytes(packet);
        uint32_t data_size = 0;
        // Copied bytewise, as the block is a plain byte sequence that need not be aligned for a
        // 32-bit read.
        std::memcpy(&data_size, bytes + kHeaderDataSizeOffset, sizeof data_size);
        // The size stated in the header is capped at the packet area, so a larger number cannot
        // make the copy run beyond it.
        const uint32_t size = kPacketHeaderSize + std::min(data_size, kPacketAreaSize);
        run.block.assign(bytes, bytes + size);
        // Follows the copy, because `bytes` points into the packet being released.
        exports_.release_bin_data(&element.host);
    }
    return run;
}

int32_t PluginHost::reset_gui() {
    // Forgets the selection, so deleting that element later makes no further select call.
    selected_ = nullptr;
    return exports_.reset_gui();
}
