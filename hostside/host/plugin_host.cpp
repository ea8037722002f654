/*
 * Owns the elements made through one plug-in and wraps its export calls, each under a
 * PluginActivity. An element is created, then selected, loaded, saved or run, and at last deleted;
 * the plug-in knows it by the address of its `host` record, so the Element must stay in place for
 * its whole life. Refreshes come back through host_refresh, which finds the Element from that
 * record's context. Results in the plug-in's memory are checked and copied before callers see
 * them. `selected_` follows the element the panel is bound to and is cleared before that element
 * is freed.
 */
#include "hostside/host/plugin_host.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory_resource>
#include <wx/bitmap.h>

#include <vaxo/qelt.h>
#include "hostside/formats/image_layout.h"
#include "hostside/host/plugin_guard.h"
#include "hostside/host/plugin_results.h"

namespace {

// The refresh context of every element is the Element itself. Nothing may
// unwind into the plug-in's frames: a broken result met while handling the
// refresh ends the process with the report.
extern "C" void host_refresh(uint64_t context, HostInstance*) {
    // The number is the address create_element stored. It stays valid when `elements_` grows or
    // shifts, since the vector moves only the owning pointers.
    auto* element = reinterpret_cast<Element*>(context);
    // Set before the callback, so that on_refresh already finds the element marked.
    element->changed = true;
    try {
        if (element->owner->on_refresh) element->owner->on_refresh(*element);
    } catch (const std::exception& failure) {
        end_with_report(failure.what());
    }
}

// Never destroyed: an element may outlive every static of the program.
[[maybe_unused]] std::pmr::memory_resource& element_pool() {
    // The 0 leaves the chunk size to the library; the second option makes the pool keep blocks up
    // to the size of an Element.
    static auto* const pool = new std::pmr::synchronized_pool_resource(std::pmr::pool_options{0, sizeof(Element)});
    return *pool;
}

}  // namespace

// Under AddressSanitizer each element is a heap block of its own, so that a
// use after its deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
void* Element::operator new(std::size_t size) { return ::operator new(size); }
void Element::operator delete(void* element, std::size_t) noexcept { ::operator delete(element); }
#else
void* Element::operator new(std::size_t size) { return element_pool().allocate(size, alignof(Element)); }

void Element::operator delete(void* element, std::size_t size) noexcept {
    // Size and alignment must equal those given to allocate, as the pool finds the block's list by
    // them.
    element_pool().deallocate(element, size, alignof(Element));
}
#endif

ElementType::ElementType() = default;
ElementType::~ElementType() = default;
ElementType::ElementType(ElementType&&) noexcept = default;

PluginHost::PluginHost(const VaxoExports& exports, qeltTranslator* translator)
    : exports_(exports), translator_(translator) {}

// Each deletion calls into the plug-in, so its library must still be loaded when the host is
// destroyed.
PluginHost::~PluginHost() {
    while (!elements_.empty()) delete_element(elements_.back().get());
}

ElementType PluginHost::element_type() const {
    UiParameters parameters;
    // Only this array is cleared bytewise: the record also holds string objects, which a memset
    // over the whole would destroy.
    std::memset(static_cast<void*>(parameters.host_private_0), 0, sizeof parameters.host_private_0);
    parameters.large_icon = parameters.small_icon = nullptr;
    parameters.element_flags = parameters.element_group = 0;
    {
        // The inner block ends the activity before the icons are judged.
        const PluginActivity during("during vaxo_get_ui_parameters");
        exports_.get_ui_parameters(&parameters);
    }
    const bool large_readable = icon_readable(parameters.large_icon);
    const bool small_readable = icon_readable(parameters.small_icon);
    if (!large_readable || !small_readable) {
        // The host owns both icons, so the good one is freed before the throw; deleting the other
        // would read the bad memory. If both are bad, the message names the large one.
        if (large_readable) delete parameters.large_icon;
        if (small_readable) delete parameters.small_icon;
        throw PluginContractError(std::string("a ") + (large_readable ? "small" : "large") +
                                      " icon pointer to memory that cannot be read",
                                  "vaxo_get_ui_parameters");
    }
    ElementType type;
    type.name = parameters.name.utf8_string();
    type.description = parameters.description.utf8_string();
    type.large_icon.reset(parameters.large_icon);  // the icons pass to the host
    type.small_icon.reset(parameters.small_icon);
    type.element_flags = parameters.element_flags;
    type.element_group = parameters.element_group;
    return type;
}

void PluginHost::report_controllers(const ControllerSet& set) {
    // The plug-in gets addresses within this copy, not within the caller's set, which may go away
    // after the call.
    controllers_ = set;
    const PluginActivity during("during vaxo_set_config_info");
    for (const Controller& controller : controllers_) exports_.set_config_info(&controller.config);
}

Element* PluginHost::create_element(const std::string& name, wxWindow* window, int32_t& status,
                                    size_t position) {
    auto element = std::make_unique<Element>();
    // Zeroing also makes `plugin_data` null, so the test after creation can tell whether the
    // plug-in attached anything.
    std::memset(static_cast<void*>(&element->host), 0, sizeof element->host);
    element->host.parent_window = window;
    element->host.translator = translator_;
    element->host.refresh_context = reinterpret_cast<uint64_t>(element.get());
    element->name = name;
    element->owner = this;
    const PluginActivity during("during vaxo_create_instance");
    status = exports_.create_instance(&element->host);
    // Tested before the status: a failed creation that did attach data still needs
    // delete_instance. Callers must check the returned pointer too, since a null one can come with
    // VAXO_OK.
    if (!element->host.plugin_data) return nullptr;  // nothing of the plug-in's to free
    if (status != VAXO_OK) {
        exports_.delete_instance(&element->host);
        return nullptr;
    }
    exports_.set_refresh_callback(&element->host, &host_refresh);
    // Taken before the move below, which leaves `element` empty.
    selected_ = element.get();  // creation binds the panel to it
    // A position past the end appends: 10 in a list of 3 becomes 3.
    elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(std::min(position, elements_.size())),
                     std::move(element));
    return selected_;
}

void PluginHost::delete_element(Element* element) {
    // From the back: closing a job deletes its elements last first, and each
    // is then found at once, so a close takes as long as the deletes.
    const auto found =
        std::find_if(elements_.rbegin(), elements_.rend(), [&](const auto& e) { return e.get() == element; });
    // A pointer that is not in the list, null included, is ignored.
    if (found == elements_.rend()) return;
    // base() of a reverse iterator points one past its element, so it is advanced first: for the
    // last of 3, found.base() is the end and this gives index 2.
    const auto it = std::next(found).base();
    const PluginActivity during("during vaxo_delete_instance");
    free_element(element);
    elements_.erase(it);
}

void PluginHost::delete_elements(size_t first, size_t count) {
    first = std::min(first, elements_.size());
    // Measured from the clamped `first`, so the subtraction cannot wrap: first 2 and count 10 in a
    // list of 5 delete 3.
    count = std::min(count, elements_.size() - first);
    const auto begin = elements_.begin() + static_cast<std::ptrdiff_t>(first);
    const PluginActivity during("during vaxo_delete_instance");
    for (auto it = begin; it != begin + static_cast<std::ptrdiff_t>(count); ++it) free_element(it->get());
    // Erased in one go after the plug-in has freed them all, so the elements behind move up only
    // once.
    elements_.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
}

// Frees only the plug-in's side; the caller holds the activity and must erase the Element
// afterwards.
void PluginHost::free_element(Element* element) {
    if (selected_ == element) {
        exports_.select(nullptr, 0, 0);  // no event may reach the freed record
        selected_ = nullptr;
    }
    // Must precede delete_instance, after which the record no longer stands for an instance.
    exports_.release_bin_data(&element->host);
    exports_.delete_instance(&element->host);
}

// `element` is not looked up in `elements_`: it must be a live element of this host, or null to
// select none.
void PluginHost::select(Element* element, uint32_t select_flags) {
    selected_ = element;
    const PluginActivity during("during vaxo_select");
    exports_.select(element ? &element->host : nullptr, select_flags, VAXO_SELECTED);
}

int32_t PluginHost::load(Element& element, const std::vector<uint8_t>& image) {
    return load(element, image.data(), image.size());
}

int32_t PluginHost::load(Element& element, const uint8_t* image, size_t size) {
    const PluginActivity during("during vaxo_set_loaded_data");
    return exports_.set_loaded_data(&element.host, static_cast<uint32_t>(size), image);
}

std::vector<uint8_t> PluginHost::save(Element& element) {
    uint8_t image[kImageSize];
    // The end pointer is known only once save has returned, so the buffer is filled before the
    // vector copies it.
    return std::vector<uint8_t>(image, image + save(element, image));
}

uint32_t PluginHost::save(Element& element, uint8_t* into) {
    const PluginActivity during("during vaxo_get_save_data");
    uint32_t length = 0;
    const uint8_t* data = exports_.get_save_data(&element.host, &length);
    // `data` points to the plug-in's memory; the bytes are copied to `into`, and their number is
    // returned.
    return checked_save_data(data, length, into);
}

PacketRun PluginHost::run(Element& element) {
    uint8_t block[kPacketBlockSize];
    PacketRun run;
    // Needs this->, because the local `run` hides the member functions.
    run.info = this->run(element, block);
    if (run.info.status == VAXO_OK) run.block.assign(block, block + kPacketBlockSize);
    return run;
}

PacketResultInfo PluginHost::run(Element& element, uint8_t* block) {
    const PluginActivity during("during vaxo_get_bin_value");
    PacketResultInfo info;
    // Starts as null, so that checked_packet never gets an indeterminate pointer.
    OutputPacket* packet = nullptr;
    info.status = exports_.get_bin_value(&element.host, &info.flags, &packet, &info.controller, &info.code);
    if (info.status == VAXO_OK) {
        // Copied before the release, after which the packet may be gone.
        checked_packet(packet, block);
        // Nested so that an exit during the release is reported under its own name.
        const PluginActivity releasing("during vaxo_release_bin_data");
        exports_.release_bin_data(&element.host);
    }
    return info;
}

int32_t PluginHost::reset_gui() {
    // Only the selection is dropped; the elements stay in the list and must still be deleted.
    selected_ = nullptr;
    const PluginActivity during("during vaxo_reset_gui");
    return exports_.reset_gui();
}
