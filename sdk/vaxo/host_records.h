// Records that the host and this plug-in exchange in memory, laid out byte for
// byte as the host lays them out. Host-side programs (the workbench, the tests)
// include this header too, exactly as they would include a host maker's SDK.
//
// Native byte order throughout. Bytes named host_private_* belong to the host;
// the plug-in neither reads nor writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

class wxWindow;
class wxBitmap;
class qeltTranslator;
struct HostInstance;

// Called by the plug-in after every edit made in its panel. The first argument
// is the element's refresh_context, handed back unchanged.
extern "C" typedef void (*RefreshCallback)(uint64_t refresh_context, HostInstance* instance);

// The host's record of one element, passed first to every per-element export.
struct HostInstance {
    unsigned char host_private_0[136];
    void* plugin_data;           // the element's InstanceData; written by vaxo_create_instance
    wxWindow* parent_window;     // window the editor panel is built into; null: no panel
    unsigned char host_private_1[176 - 152];
    uint64_t refresh_context;    // handed back as the first argument of RefreshCallback
    unsigned char host_private_2[1136 - 184];
    qeltTranslator* translator;  // translates the panel's label texts
};

static_assert(offsetof(HostInstance, plugin_data) == 136);
static_assert(offsetof(HostInstance, parent_window) == 144);
static_assert(offsetof(HostInstance, refresh_context) == 176);
static_assert(offsetof(HostInstance, translator) == 1136);
static_assert(sizeof(HostInstance) == 1144);

// Filled by vaxo_get_ui_parameters. The strings are the host's wxString objects,
// which is why the plug-in must be built against the host's wxWidgets.
struct UiParameters {
    wxString name;
    wxString description;
    wxBitmap* large_icon;   // 25 x 25; ownership passes to the host
    wxBitmap* small_icon;   // 15 x 15; ownership passes to the host
    unsigned char host_private_0[16];
    uint32_t element_flags; // host-defined word; this element type reports 31
    uint32_t element_group; // host-defined word; this element type reports 8
};

static_assert(sizeof(wxString) == 48, "UiParameters needs the 48-byte wxString of the host's build");
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(UiParameters, description) == 48);
static_assert(offsetof(UiParameters, large_icon) == 96);
static_assert(offsetof(UiParameters, small_icon) == 104);
static_assert(offsetof(UiParameters, element_flags) == 128);
static_assert(offsetof(UiParameters, element_group) == 132);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
static_assert(sizeof(UiParameters) == 136);

// The host's description of one scanner controller (2548 bytes). The plug-in
// copies the whole block and reads only the named fields.
struct ControllerConfig {
    unsigned char host_private_0[4];
    uint8_t config_flags;        // bit 0: the block is valid and taken
    unsigned char host_private_1[8];
    uint8_t controller_index;    // 0..8; larger values are ignored
    unsigned char host_private_2[2];
    uint32_t capability_flags;   // OUT_* bits of the outputs the controller offers
    unsigned char host_private_3[4];
    uint32_t occupied_output[12];  // entry i names one output by its single OUT_* bit ...
    uint32_t occupied_bits[12];    // ... and the bits of that output it occupies
    unsigned char host_private_4[2548 - 120];
};

static_assert(offsetof(ControllerConfig, config_flags) == 4);
static_assert(offsetof(ControllerConfig, controller_index) == 13);
static_assert(offsetof(ControllerConfig, capability_flags) == 16);
static_assert(offsetof(ControllerConfig, occupied_output) == 24);
static_assert(offsetof(ControllerConfig, occupied_bits) == 72);
static_assert(sizeof(ControllerConfig) == 2548);

constexpr int kOccupiedEntries = 12;
constexpr int kControllerCount = 9;
