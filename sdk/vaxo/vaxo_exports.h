// The twelve functions the plug-in exports, with C linkage. Hosts resolve them
// with dlsym; the Vaxo*Fn types are their pointer types.
//
// Threading: every function runs on the host's GUI thread and calls must not
// overlap; the plug-in's globals carry no lock.
// Results: 1 success, 11 an allocation failed, 9 from vaxo_reset_gui and from
// vaxo_get_bin_value while a packet is outstanding.
// An element whose creation returned 11 with plugin_data null has no record:
// every per-element function then does nothing and answers with its failure
// value (11, null, or false), writing none of its out-parameters but the length.
#pragma once

#include <cstdint>

#include <vaxo/host_records.h>

struct qelt_bin_data;
typedef qelt_bin_data OutputPacket;

extern "C" {

// Fills name, description and both icons; the icons pass to the host. Always 1:
// a text that cannot be made is left empty, an icon that cannot be made is null.
int32_t vaxo_get_ui_parameters(UiParameters* parameters) noexcept;
// Copies a controller description; the block stays the host's.
void vaxo_set_config_info(const ControllerConfig* config) noexcept;
// Allocates the element's record into plugin_data and builds the panel into an
// empty parent window. 1, or 11 when an allocation failed: the record, once
// made, stays attached, and a panel that could not be built completely is taken
// down again (the next vaxo_select with selected 1 builds it).
int32_t vaxo_create_instance(HostInstance* instance) noexcept;
// Frees the element's record. Release an outstanding packet first. Always 1.
int32_t vaxo_delete_instance(HostInstance* instance) noexcept;
// Binds the panel to the element (null: to none) and, with selected 1, shows it;
// bit 2 of select_flags shows the controller choice disabled.
void vaxo_select(HostInstance* instance, uint32_t select_flags, uint8_t selected) noexcept;
// Deletes the panel controller (not the controls: they are the host window's)
// and empties the capability union. Always 9.
int32_t vaxo_reset_gui(void) noexcept;
// The element's 472-byte image. The buffer stays the plug-in's and is valid until
// the next save or load of any element: copy it before then. Null and length 0
// for an element without a record.
const uint8_t* vaxo_get_save_data(HostInstance* instance, uint32_t* length_out) noexcept;
// Replaces the element's settings by a saved image of any version. 1 (11 for an
// element without a record).
int32_t vaxo_set_loaded_data(HostInstance* instance, uint32_t length, const uint8_t* data) noexcept;
// Stores the function called after every edit, replacing an earlier one.
void vaxo_set_refresh_callback(HostInstance* instance, RefreshCallback callback) noexcept;
// Builds the output packet; the plug-in owns it until vaxo_release_bin_data.
// controller_out and code_out are set on every call, the rest only on success.
// Out of memory: 11, with no block outstanding and flags_out, packet_out untouched.
int32_t vaxo_get_bin_value(HostInstance* instance, uint32_t* flags_out, OutputPacket** packet_out,
                           uint32_t* controller_out, int32_t* code_out) noexcept;
// Frees the outstanding packet, if any. The host must not touch it afterwards.
void vaxo_release_bin_data(HostInstance* instance) noexcept;
// Reports the element's controller and the stream code -2. True (false for an
// element without a record).
bool vaxo_continuous_stream(HostInstance* instance, uint32_t* controller_out, int32_t* code_out) noexcept;

}  // extern "C"

using VaxoGetUiParametersFn = decltype(&vaxo_get_ui_parameters);
using VaxoSetConfigInfoFn = decltype(&vaxo_set_config_info);
using VaxoCreateInstanceFn = decltype(&vaxo_create_instance);
using VaxoDeleteInstanceFn = decltype(&vaxo_delete_instance);
using VaxoSelectFn = decltype(&vaxo_select);
using VaxoResetGuiFn = decltype(&vaxo_reset_gui);
using VaxoGetSaveDataFn = decltype(&vaxo_get_save_data);
using VaxoSetLoadedDataFn = decltype(&vaxo_set_loaded_data);
using VaxoSetRefreshCallbackFn = decltype(&vaxo_set_refresh_callback);
using VaxoGetBinValueFn = decltype(&vaxo_get_bin_value);
using VaxoReleaseBinDataFn = decltype(&vaxo_release_bin_data);
using VaxoContinuousStreamFn = decltype(&vaxo_continuous_stream);
