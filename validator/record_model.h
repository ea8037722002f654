// What the host knows of an element without looking inside the plug-in: its
// saved image, read through the workbench's image and packet layouts, random
// records to load, the images a load must give, and which mask bits the
// panel may keep for a controller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <vaxo/host_records.h>
#include "validator/check_context.h"
#include "hostside/formats/controller_set.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/output_names.h"
#include "hostside/formats/packet_layout.h"

using Bytes = std::vector<uint8_t>;

// Byte offset of element `index` of the image field `name`.
uint16_t image_offset(const char* name, int index = 0);
// Reads element `index` of an image field (big-endian).
uint32_t image_value(const Bytes& image, const char* name, int index = 0);
void set_image_value(Bytes& image, const char* name, int index, uint32_t value);
std::string image_text(const Bytes& image, const char* name);

// A version 7 image with every field random: flag bits without a meaning,
// value bits under clear masks, any controller index, texts of 0..200
// characters (printable ASCII only when `ascii` is set, else any non-NUL byte).
Bytes random_image(CheckContext& context, bool ascii = false);

// What a save must give after a load of `input` (any length), from the
// format's field table: fields the version lacks get their defaults.
Bytes reference_save(const Bytes& input);

// The name of the field that holds image byte `offset` ("reserved" for none).
std::string image_field_at(size_t offset);
// "byte 32 (digital8_mask[0]): 0x10, expected 0x00", or empty when equal.
std::string first_image_difference(const Bytes& got, const Bytes& expected);

// The outputs set bit by bit (a laser port in bit mode, the digital
// outputs), in the panel's order: the host catalogue's rows with a mask.
const std::vector<const OutputName*>& bit_outputs();

// The mask bits a shown element may keep in bit output `group` for controller
// `config`, when the panel was built for the capability union `built`.
uint32_t available_mask_bits(const OutputName& group, const Bytes& image, const ControllerConfig& config,
                             uint32_t built);

// The packet a record's image must give, compared field by field with a
// copied block: empty when it matches, else the first difference.
std::string check_packet(const Bytes& image, const Bytes& block);

// The controllers the checks report: the workbench's built-in three and,
// seeded, a few more with random occupied entries.
ControllerSet validation_controllers(CheckContext& context);
const ControllerConfig& config_of(const ControllerSet& set, unsigned index);
uint32_t capability_union(const ControllerSet& set);
