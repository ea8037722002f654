// The twelve functions the plug-in exports, with C linkage, and the contract's
// named numbers. Hosts resolve the functions with dlsym; the Vaxo*Fn types are
// their pointer types.
//
// Threading: every function runs on the host's GUI thread and calls must not
// overlap; the plug-in's globals carry no lock.
// Pointers: a pointer parameter may be null only where its function says so.
// An element whose creation returned VAXO_OUT_OF_MEMORY with plugin_data null
// has no record: every per-element function then does nothing and answers with
// its failure value (VAXO_OUT_OF_MEMORY, null, or false), writing none of its
// out-parameters but the length.
// The refresh callback runs inside the panel's event handler, before it
// returns to the event loop. From it the host may read the element
// (vaxo_get_save_data, vaxo_get_bin_value with vaxo_release_bin_data,
// vaxo_continuous_stream) and may call the plug-in back: select another
// element, load and reselect, even reset the panel and rebuild it; the rest of
// the user's gesture then stores nothing and touches no destroyed control.
#pragma once

#include <cstdint>

#include <vaxo/host_records.h>

struct qelt_bin_data;
typedef qelt_bin_data OutputPacket;

// Results of the int32_t functions.
// Success: every int32_t function that did its work.
constexpr int32_t VAXO_OK = 1;
// An allocation failed (vaxo_create_instance, vaxo_get_bin_value), or the
// element has no record because its creation failed (vaxo_set_loaded_data,
// vaxo_get_bin_value).
constexpr int32_t VAXO_OUT_OF_MEMORY = 11;
// vaxo_get_bin_value: the element's previous packet is still outstanding;
// nothing is built until vaxo_release_bin_data.
constexpr int32_t VAXO_PACKET_OUTSTANDING = 9;
// vaxo_reset_gui, always.
constexpr int32_t VAXO_RESET_DONE = 9;

// vaxo_select: the value of `selected` that shows the element in the panel.
constexpr uint8_t VAXO_SELECTED = 1;
// vaxo_select: the select_flags bit that shows the controller choice disabled;
// the other bits mean nothing.
constexpr uint32_t VAXO_SELECT_CONTROLLER_LOCKED = 1u << 2;

// vaxo_get_bin_value and vaxo_continuous_stream: the stream code, through code_out.
constexpr int32_t VAXO_STREAM_CODE = -2;
// vaxo_get_bin_value: flags_out of a built packet.
constexpr uint32_t VAXO_PACKET_FLAGS = 0x1000000u;
// The two codes in a packet block's header (qelt_util_alloc_bin_data's first
// two arguments).
constexpr uint8_t VAXO_PACKET_CODE_A = 7;
constexpr uint8_t VAXO_PACKET_CODE_B = 6;

// ControllerConfig::config_flags: the block is valid; vaxo_set_config_info
// ignores a block without it.
constexpr uint8_t VAXO_CONFIG_VALID = 1u << 0;

// UiParameters: the host-defined words an output element type reports.
constexpr uint32_t VAXO_ELEMENT_FLAGS = 31;
constexpr uint32_t VAXO_ELEMENT_GROUP = 8;

extern "C" {

// Fills name, description, both icons and the element words (VAXO_ELEMENT_FLAGS,
// VAXO_ELEMENT_GROUP); the icons pass to the host. Always VAXO_OK: a text that
// cannot be made is left empty, an icon that cannot be made is null.
int32_t vaxo_get_ui_parameters(UiParameters* parameters) noexcept;
// Copies a controller description; the block stays the host's. Null, or a block
// without VAXO_CONFIG_VALID, changes nothing.
void vaxo_set_config_info(const ControllerConfig* config) noexcept;
// Allocates the element's record into plugin_data and builds the panel into an
// empty parent window (none when parent_window is null). VAXO_OK, or
// VAXO_OUT_OF_MEMORY when an allocation failed: the record, once
// made, stays attached, and a panel that could not be built completely is taken
// down again (the next vaxo_select with VAXO_SELECTED builds it). The panel is
// bound to the new element only when it was built for it: an element created
// without a window, or into a window that holds the panel already, leaves the
// panel with the element it shows.
int32_t vaxo_create_instance(HostInstance* instance) noexcept;
// Frees the element's record. Release an outstanding packet first. Always VAXO_OK.
int32_t vaxo_delete_instance(HostInstance* instance) noexcept;
// Binds the panel to the element (null: to none) and, with VAXO_SELECTED, shows
// it; VAXO_SELECT_CONTROLLER_LOCKED shows the controller choice disabled. Text
// the user typed into a value control and has not yet committed is first
// stored into the element it was typed for, which gets its refresh callback
// (so does vaxo_reset_gui, and a vaxo_create_instance that builds a new panel).
void vaxo_select(HostInstance* instance, uint32_t select_flags, uint8_t selected) noexcept;
// Deletes the panel controller (not the controls: they are the host window's)
// and empties the capability union. Always VAXO_RESET_DONE.
int32_t vaxo_reset_gui(void) noexcept;
// The element's 472-byte image. The buffer stays the plug-in's and is valid until
// the next save or load of any element: copy it before then. Null and length 0
// for an element without a record. length_out must not be null.
const uint8_t* vaxo_get_save_data(HostInstance* instance, uint32_t* length_out) noexcept;
// Replaces the element's settings by a saved image of any version; null data
// loads as length 0. VAXO_OK (VAXO_OUT_OF_MEMORY for an element without a record).
int32_t vaxo_set_loaded_data(HostInstance* instance, uint32_t length, const uint8_t* data) noexcept;
// Stores the function called after every edit, replacing an earlier one; null:
// the host is not told of edits.
//
// The callback runs on the GUI thread inside the toolkit's event of the control
// the user edited (or inside the export that committed typed text). From it a
// host may call every export: select another element or none, load into an
// element and select it again, save, build and release packets, create and
// delete elements, and reset the panel. A selection made there is shown once
// the event is over; the rest of the user's gesture (the focus loss that
// follows a spin's commit) stores nothing. After vaxo_reset_gui the host may
// destroy the panel's controls from the callback too, and select again to
// build a new panel: the plug-in touches no control afterwards. Two limits are
// the toolkit's, not the plug-in's: a text control that still has the focus
// cannot be destroyed inside its own Enter key (wxWidgets on GTK crashes), and
// destroying the control the user is clicking into makes GTK warn. A host that
// rebuilds its panel on a refresh does best to do it after the event
// (wxEvtHandler::CallAfter).
void vaxo_set_refresh_callback(HostInstance* instance, RefreshCallback callback) noexcept;
// Builds the output packet; the plug-in owns it until vaxo_release_bin_data.
// VAXO_OK, VAXO_PACKET_OUTSTANDING or VAXO_OUT_OF_MEMORY. No out-pointer may be
// null. controller_out and code_out (VAXO_STREAM_CODE) are set on every call
// but for an element without a record; flags_out (VAXO_PACKET_FLAGS) and
// packet_out only with VAXO_OK. Out of memory leaves no block outstanding.
int32_t vaxo_get_bin_value(HostInstance* instance, uint32_t* flags_out, OutputPacket** packet_out,
                           uint32_t* controller_out, int32_t* code_out) noexcept;
// Frees the outstanding packet, if any. The host must not touch it afterwards.
void vaxo_release_bin_data(HostInstance* instance) noexcept;
// Reports the element's controller and VAXO_STREAM_CODE; neither out-pointer
// may be null. True (false for an element without a record).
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
