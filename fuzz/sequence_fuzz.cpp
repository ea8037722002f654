// The input as a host's calls into the twelve exports, on up to eight elements
// without a panel: creations (some made to fail), loads of random bytes and of
// the shared save buffer itself, saves, packets requested, held across loads
// and released (some requests made to fail), controller descriptions of random
// content, selections of elements and of none, resets, refresh callbacks and
// the element type's parameters. A model of what each call must leave is kept
// beside the plug-in and compared after every call:
//   - a save is the workbench's encoding of what the last load must give
//     (fuzz/support/image_oracle), whatever came before;
//   - a held packet's bytes stay as they were until it is released, and the
//     data-block library holds exactly the held packets;
//   - the controller table and the capability union follow the descriptions
//     taken; the panel controller exists and is bound as the calls say.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/bitmap.h>

#include "fuzz/support/fuzz_gui.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/image_oracle.h"
#include <new>

#include <vaxo/qelt.h>
#include "plugin/output/controller_table.h"
#include "plugin/panel/event_handler.h"
#include <vaxo/vaxo_exports.h>

// The record's allocation is made to fail by replacing the nothrow operator
// new, which only the plug-in's record allocation uses; everything else is
// handed to the ordinary operator new, so the sanitizers still pair each
// allocation with its release.
namespace {
bool g_fail_record_allocation = false;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_fail_record_allocation && size == sizeof(InstanceData)) {
        g_fail_record_allocation = false;
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

constexpr int kMaxElements = 8;
constexpr uint32_t kPacketBlockSize = QELT_BIN_HEADER_SIZE + 464;

int g_refresh_calls = 0;
extern "C" void count_refresh(uint64_t, HostInstance*) { ++g_refresh_calls; }
extern "C" void other_refresh(uint64_t, HostInstance*) { ++g_refresh_calls; }

struct Element {
    std::unique_ptr<HostInstance> host;
    bool has_record = false;
    DecodedImage loaded;  // what a save must encode
    int16_t version = 0;
    uint16_t length = 0;
    RefreshCallback callback = nullptr;
    qelt_bin_data* held = nullptr;
    std::vector<uint8_t> held_bytes;
};

struct Model {
    std::vector<Element> elements;
    bool panel = false;
    HostInstance* bound = nullptr;
    ControllerConfig table[kControllerCount] = {};
    uint32_t capabilities = 0;
    const uint8_t* save_buffer = nullptr;
};

int64_t value_of(const DecodedImage& image, const char* name, int i = 0) {
    for (const DecodedField& field : image.fields)
        if (std::strcmp(field.layout->name, name) == 0) return field.values[i];
    std::abort();
}

// A fresh element starts from the built-in template: no panel edits happen here.
void expect_fresh(Element& element) {
    element.loaded = default_image();
    element.version = 0;  // the template's version and length are zero
    element.length = 0;
}

Element* pick(Model& model, FuzzInput& in) {
    if (model.elements.empty()) return nullptr;
    return &model.elements[in.below(static_cast<unsigned>(model.elements.size()))];
}

void check_record_state(const Element& element) {
    if (!element.has_record) {
        FUZZ_CHECK(element.host->plugin_data == nullptr);
        return;
    }
    const InstanceData& record = *static_cast<const InstanceData*>(element.host->plugin_data);
    FUZZ_CHECK(record.version == element.version && record.length == element.length);
    FUZZ_CHECK(record.refresh_callback == element.callback);
    FUZZ_CHECK(record.output_packet == element.held);
}

void check_held_packets(const Model& model) {
    int held = 0;
    for (const Element& element : model.elements) {
        if (!element.held) continue;
        ++held;
        FUZZ_CHECK(std::memcmp(qelt_bin_bytes(element.held), element.held_bytes.data(), kPacketBlockSize) == 0);
    }
    FUZZ_CHECK(qelt_test_live_blocks() == held);
}

void check_globals(const Model& model) {
    FUZZ_CHECK((g_panel != nullptr) == model.panel);
    if (g_panel) FUZZ_CHECK(g_panel->current_instance == model.bound && g_panel->controller_choice == nullptr);
    FUZZ_CHECK(g_capability_flags == model.capabilities);
    FUZZ_CHECK(std::memcmp(g_controller_configs, model.table, sizeof model.table) == 0);
}

void create(Model& model, FuzzInput& in) {
    Element* reuse = nullptr;
    // "Create after a failed create": the host tries the same element again.
    for (Element& element : model.elements)
        if (!element.has_record && in.flag()) reuse = &element;
    if (!reuse) {
        if (model.elements.size() >= kMaxElements) return;
        model.elements.push_back({});
        reuse = &model.elements.back();
        reuse->host = std::make_unique<HostInstance>();
        std::memset(reuse->host.get(), 0, sizeof(HostInstance));
        reuse->host->refresh_context = in.u32();
    }
    Element& element = *reuse;
    g_fail_record_allocation = in.byte() < 32;
    const bool armed = g_fail_record_allocation;
    const bool panel_before = model.panel;
    const int32_t status = vaxo_create_instance(element.host.get());
    const bool failed = armed && !g_fail_record_allocation;  // the wrapper took the failure
    g_fail_record_allocation = false;
    if (failed) {
        FUZZ_CHECK(status == VAXO_OUT_OF_MEMORY);
        FUZZ_CHECK(element.host->plugin_data == nullptr);
        FUZZ_CHECK((g_panel != nullptr) == panel_before);  // nothing else changed
        element.has_record = false;
        return;
    }
    FUZZ_CHECK(status == VAXO_OK);
    FUZZ_CHECK(element.host->plugin_data != nullptr);
    element.has_record = true;
    element.callback = nullptr;
    element.held = nullptr;
    expect_fresh(element);
    model.panel = true;  // bare: windowless elements build no panel, and so bind none
}

void remove(Model& model, Element& element) {
    if (element.held) {
        vaxo_release_bin_data(element.host.get());  // the host releases before it deletes
        element.held = nullptr;
    }
    FUZZ_CHECK(vaxo_delete_instance(element.host.get()) == VAXO_OK);
    if (model.bound == element.host.get()) model.bound = nullptr;
    const HostInstance* gone = element.host.get();
    model.elements.erase(model.elements.begin() + (&element - model.elements.data()));
    for (const Element& other : model.elements) FUZZ_CHECK(other.host.get() != gone);
}

void load(Model& model, Element& element, const uint8_t* data, uint32_t length) {
    const std::vector<uint8_t> before(data, data + (data ? std::min<uint32_t>(length, kImageSize) : 0));
    FUZZ_CHECK(vaxo_set_loaded_data(element.host.get(), length, data) == VAXO_OK);
    element.loaded = expected_load(before.data(), before.size());
    element.version = static_cast<int16_t>(value_of(element.loaded, "version"));
    element.length = static_cast<uint16_t>(value_of(element.loaded, "length"));
    (void)model;
}

void save(Model& model, Element& element) {
    uint32_t length = 0;
    const uint8_t* image = vaxo_get_save_data(element.host.get(), &length);
    FUZZ_CHECK(length == kImageSize && image != nullptr);
    // One buffer for every element and both directions.
    if (model.save_buffer) FUZZ_CHECK(image == model.save_buffer);
    model.save_buffer = image;
    const auto want = expected_save(element.loaded);
    FUZZ_CHECK(std::memcmp(image, want.data(), kImageSize) == 0);
}

void request_packet(Element& element, FuzzInput& in) {
    const bool fail = in.byte() < 24;
    if (fail) qelt_test_fail_next_allocs(1);
    uint32_t flags = 0xDEADBEEF, controller = 0xDEADBEEF;
    int32_t code = 0;
    OutputPacket* const untouched = reinterpret_cast<OutputPacket*>(&flags);
    OutputPacket* packet = untouched;
    const int32_t status = vaxo_get_bin_value(element.host.get(), &flags, &packet, &controller, &code);
    qelt_test_fail_next_allocs(0);
    FUZZ_CHECK(controller == static_cast<uint32_t>(value_of(element.loaded, "controller_index")) && code == VAXO_STREAM_CODE);
    if (element.held) {
        FUZZ_CHECK(status == VAXO_PACKET_OUTSTANDING && packet == untouched && flags == 0xDEADBEEF);
        return;
    }
    if (fail) {
        FUZZ_CHECK(status == VAXO_OUT_OF_MEMORY && packet == untouched);
        return;
    }
    FUZZ_CHECK(status == VAXO_OK && flags == VAXO_PACKET_FLAGS && packet != nullptr && packet != untouched);
    const uint8_t* block = qelt_bin_bytes(packet);
    const uint8_t* d = block + QELT_BIN_HEADER_SIZE;
    // The packet reflects the record as it is now: a few fields, the rest is
    // the packet harness's business.
    const DecodedImage& r = element.loaded;
    const uint32_t output_flags = static_cast<uint32_t>(value_of(r, "output_flags"));
    FUZZ_CHECK((uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 | d[3]) == output_flags);
    FUZZ_CHECK(d[4] == value_of(r, "laser_value", 0) && d[5] == value_of(r, "laser_value", 1));
    FUZZ_CHECK(d[6] == (value_of(r, "digital8_value", 0) & value_of(r, "digital8_mask", 0)));
    FUZZ_CHECK(d[8] == value_of(r, "digital8_mask", 0) && d[9] == value_of(r, "digital8_mask", 1));
    FUZZ_CHECK(std::memchr(d + 56, 0, 201) && std::memchr(d + 261, 0, 201));
    element.held = packet;
    element.held_bytes.assign(block, block + kPacketBlockSize);
}

void report_controller(Model& model, FuzzInput& in) {
    ControllerConfig config;
    in.fill(&config, sizeof config);
    // Steer most blocks to valid, taken ones; the rest stay as random as they came.
    if (in.flag()) {
        config.config_flags |= 1;
        config.controller_index %= 10;
    }
    vaxo_set_config_info(&config);
    if ((config.config_flags & VAXO_CONFIG_VALID) && config.controller_index < kControllerCount) {
        model.table[config.controller_index] = config;
        model.capabilities |= config.capability_flags;
    }
}

void ui_parameters() {
    UiParameters parameters;
    FUZZ_CHECK(vaxo_get_ui_parameters(&parameters) == VAXO_OK);
    FUZZ_CHECK(parameters.name == "Custom Output");
    FUZZ_CHECK(parameters.description == "Set output data at the scanner controller");
    FUZZ_CHECK(parameters.large_icon && parameters.small_icon && parameters.large_icon != parameters.small_icon);
    FUZZ_CHECK(parameters.large_icon->GetWidth() == 25 && parameters.large_icon->GetHeight() == 25);
    FUZZ_CHECK(parameters.small_icon->GetWidth() == 15 && parameters.small_icon->GetHeight() == 15);
    FUZZ_CHECK(parameters.element_flags == VAXO_ELEMENT_FLAGS && parameters.element_group == VAXO_ELEMENT_GROUP);
    delete parameters.large_icon;  // the icons are the host's now
    delete parameters.small_icon;
}

void step(Model& model, FuzzInput& in) {
    Element* element = pick(model, in);
    const unsigned op = in.below(14);
    // A failed element is only created again or deleted, as a host would.
    if (element && !element->has_record && op != 0 && op != 1) return;
    switch (op) {
        case 0: create(model, in); break;
        case 1: if (element) remove(model, *element); break;
        case 2:
            if (element) {
                const std::vector<uint8_t> bytes = in.bytes(520);
                // Sometimes no data at all: a null pointer with length 0.
                if (bytes.empty() && in.flag()) load(model, *element, nullptr, 0);
                else load(model, *element, bytes.data(), static_cast<uint32_t>(bytes.size()));
            }
            break;
        case 3:
            // The save buffer itself handed back, wholly or in part.
            if (element && model.save_buffer)
                load(model, *element, model.save_buffer, in.below(kImageSize + 1));
            break;
        case 4: if (element) save(model, *element); break;
        case 5: if (element) request_packet(*element, in); break;
        case 6:
            if (element) {
                vaxo_release_bin_data(element->host.get());
                element->held = nullptr;
            }
            break;
        case 7:
            if (element) {
                uint32_t controller = 0;
                int32_t code = 0;
                FUZZ_CHECK(vaxo_continuous_stream(element->host.get(), &controller, &code));
                FUZZ_CHECK(controller == static_cast<uint32_t>(value_of(element->loaded, "controller_index")));
                FUZZ_CHECK(code == VAXO_STREAM_CODE);
            }
            break;
        case 8: report_controller(model, in); break;
        case 9:
            FUZZ_CHECK(vaxo_reset_gui() == VAXO_RESET_DONE);
            model.panel = false;
            model.bound = nullptr;
            model.capabilities = 0;
            break;
        case 10:
        case 11: {
            // A selection of an element or of none; elements here have no window.
            HostInstance* host = op == 10 && element ? element->host.get() : nullptr;
            vaxo_select(host, in.u32(), in.byte() % 3);
            if (model.panel) model.bound = host;
            break;
        }
        case 12:
            if (element) {
                const RefreshCallback choices[] = {nullptr, count_refresh, other_refresh};
                element->callback = choices[in.below(3)];
                vaxo_set_refresh_callback(element->host.get(), element->callback);
            }
            break;
        case 13: ui_parameters(); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start_wx();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Model model;
    g_refresh_calls = 0;
    for (int steps = 0; !in.empty() && steps < 200; ++steps) {
        step(model, in);
        for (const Element& element : model.elements) check_record_state(element);
        check_held_packets(model);
        check_globals(model);
    }
    FUZZ_CHECK(g_refresh_calls == 0);  // no panel, so no edit and no callback

    // The host's end: packets back, elements deleted, the panel reset. The
    // library stays loaded, so its tables are put back as a fresh load has them.
    while (!model.elements.empty()) remove(model, model.elements.back());
    vaxo_reset_gui();
    FUZZ_CHECK(qelt_test_live_blocks() == 0);
    std::memset(g_controller_configs, 0, sizeof g_controller_configs);
    set_builtin_defaults(g_element_template);
    return 0;
}
