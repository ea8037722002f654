// The host side of the plug-in contract: one HostInstance per element, the
// translator, the refresh callback and the controller reports, called in the
// order the plug-in relies on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostside/formats/controller_set.h"
#include "hostside/formats/packet_layout.h"
#include "hostside/host/plugin_library.h"

class qeltTranslator;
class wxBitmap;
class wxWindow;
class PluginHost;

struct Element {
    HostInstance host;  // handed to every per-element export; zero but our fields
    std::string name;
    bool changed = false;
    PluginHost* owner = nullptr;

    // From a pool of element-sized blocks: a job of many elements closes and
    // opens as fast as the plug-in deletes and creates its own records.
    static void* operator new(std::size_t size);
    static void operator delete(void* element, std::size_t size) noexcept;
};

struct ElementType {
    std::string name;
    std::string description;
    std::unique_ptr<wxBitmap> large_icon;
    std::unique_ptr<wxBitmap> small_icon;
    uint32_t element_flags = 0;
    uint32_t element_group = 0;
    ElementType();
    ~ElementType();
    ElementType(ElementType&&) noexcept;
};

class PluginHost {
public:
    PluginHost(const VaxoExports& exports, qeltTranslator* translator);
    ~PluginHost();  // deletes every element
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Name, description and icons (needs the GUI: the icons are bitmaps).
    ElementType element_type() const;

    // Reports each controller; must come before the panel is built.
    void report_controllers(const ControllerSet& set);
    const ControllerSet& controllers() const { return controllers_; }

    // A new element whose panel goes into `window` (null: none), placed at
    // `position` in the list (past the end: last). Null with `status` set
    // when the plug-in refused.
    Element* create_element(const std::string& name, wxWindow* window, int32_t& status,
                            size_t position = SIZE_MAX);
    // Releases nothing but the element: its packet is never outstanding here.
    void delete_element(Element* element);
    // The elements at positions [first, first + count), in one pass.
    void delete_elements(size_t first, size_t count);
    // Binds and shows the element (null: none) with selected = 1.
    void select(Element* element, uint32_t select_flags = 0);
    Element* selected() const { return selected_; }

    // The plug-in's result (1: loaded).
    int32_t load(Element& element, const std::vector<uint8_t>& image);
    int32_t load(Element& element, const uint8_t* image, size_t size);
    // A copy of the save buffer, taken before anything else can overwrite it.
    std::vector<uint8_t> save(Element& element);
    // The same into `into`, which holds 472 bytes (kImageSize); the image's length.
    uint32_t save(Element& element, uint8_t* into);
    // Asks for the packet, copies it, and releases it at once.
    PacketRun run(Element& element);
    // The same into `block`, which holds kPacketBlockSize bytes, filled for status 1 only.
    PacketResultInfo run(Element& element, uint8_t* block);

    // Drops the panel controller and the capability union; the window's
    // controls are the caller's to destroy.
    int32_t reset_gui();

    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }
    const VaxoExports& exports() const { return exports_; }

    // Called after every edit in the panel, with the element edited.
    std::function<void(Element&)> on_refresh;

private:
    void free_element(Element* element);

    const VaxoExports& exports_;
    qeltTranslator* translator_;
    ControllerSet controllers_;
    std::vector<std::unique_ptr<Element>> elements_;
    Element* selected_ = nullptr;
};
