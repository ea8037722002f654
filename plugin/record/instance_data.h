// The plug-in's record of one element. Fields version..serial_text2 are the
// persisted part: saved, loaded, shown and edited, and copied to and from
// g_element_template. The two pointers behind it live only at run time.
//
// With natural alignment the persisted part is laid out in memory exactly as the
// saved image is on disk (only the byte order differs), and it is 472 bytes long.
// The offsets are pinned below so the saved-image table can name a field once.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vaxo/host_records.h>

struct qelt_bin_data;
typedef qelt_bin_data OutputPacket;

constexpr int kSerialTextMax = 200;  // characters, without the terminator

struct InstanceData {
    int16_t version;   // version of the image last loaded; nothing reads it afterwards
    uint16_t length;   // length field of that image; nothing reads it afterwards
    uint32_t output_flags;
    uint8_t laser_value[2];
    uint8_t analog8_value[2];
    uint16_t analog10_value[6];
    uint16_t analog12_value[3];
    uint8_t digital8_value[2];
    uint8_t digital8_mask[2];
    uint16_t digital16_value[2];
    uint16_t digital16_mask[2];
    uint32_t pulse_flags;
    uint32_t pulse_duration_us;
    uint32_t digital32_value;
    uint32_t digital32_mask;
    uint8_t controller_index;  // 0..8 from the panel; a loaded value may be anything
    uint16_t analog16_value[3];
    char serial_text1[kSerialTextMax + 1];
    uint8_t laser_bits_mask[2];
    char serial_text2[kSerialTextMax + 1];

    RefreshCallback refresh_callback;
    OutputPacket* output_packet;  // handed out and not yet released, or null
};

constexpr size_t kPersistedSize = offsetof(InstanceData, refresh_callback);

static_assert(offsetof(InstanceData, length) == 2);
static_assert(offsetof(InstanceData, output_flags) == 4);
static_assert(offsetof(InstanceData, laser_value) == 8);
static_assert(offsetof(InstanceData, analog8_value) == 10);
static_assert(offsetof(InstanceData, analog10_value) == 12);
static_assert(offsetof(InstanceData, analog12_value) == 24);
static_assert(offsetof(InstanceData, digital8_value) == 30);
static_assert(offsetof(InstanceData, digital8_mask) == 32);
static_assert(offsetof(InstanceData, digital16_value) == 34);
static_assert(offsetof(InstanceData, digital16_mask) == 38);
static_assert(offsetof(InstanceData, pulse_flags) == 44);
static_assert(offsetof(InstanceData, pulse_duration_us) == 48);
static_assert(offsetof(InstanceData, digital32_value) == 52);
static_assert(offsetof(InstanceData, digital32_mask) == 56);
static_assert(offsetof(InstanceData, controller_index) == 60);
static_assert(offsetof(InstanceData, analog16_value) == 62);
static_assert(offsetof(InstanceData, serial_text1) == 68);
static_assert(offsetof(InstanceData, laser_bits_mask) == 269);
static_assert(offsetof(InstanceData, serial_text2) == 271);
static_assert(kPersistedSize == 472);

// The persisted part every new element starts from: the built-in defaults until
// the first panel edit, then the settings of the element edited last. Its two
// run-time pointers are always null.
extern InstanceData g_element_template;

// Writes the built-in defaults into a record: all zero, pulse 500000 us, both
// serial texts "[CR][LF]".
void set_builtin_defaults(InstanceData& record);

// Record initialisation for a new element: all zero, then the template's
// persisted part.
void init_from_template(InstanceData& record);

// Copies fields version..serial_text2 as they stand; the run-time pointers of
// `to` are left alone.
void copy_persisted(InstanceData& to, const InstanceData& from);

// The record of a host element, or null when the host record carries none.
inline InstanceData* record_of(const HostInstance* instance) {
    return instance ? static_cast<InstanceData*>(instance->plugin_data) : nullptr;
}
