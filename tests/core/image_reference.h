// The saved image and the packet as this suite expects them, worked out apart
// from the plug-in: the image field by field from the host side's image
// layout, big-endian by shifts, the texts' markers replaced one by one. The
// one reference the save, load and packet tests compare the plug-in with.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A text field's value when the loaded version does not hold it.
constexpr char kDefaultText[] = "[CR][LF]";

// The version a raw version word loads like: signed, below 2 like 1, above 7 like 7.
int reference_version(uint16_t raw);

// The image a save of `record` gives: `record` is the persisted part of a
// record (472 bytes, each field at its image offset, in host byte order).
Bytes reference_save(const uint8_t* record);

// The persisted part (472 bytes) a load gives. Missing bytes of a short input
// read as zero; a text that the version holds but that starts past the end of
// the input gets the older versions' default.
Bytes reference_load(const Bytes& input);

// The image a save gives after loading `input`.
Bytes reference_save_after_load(const Bytes& input);

// The whole block (header and data) the packet of `record` gives, written
// over `fresh_block`, a block as the data block library hands it out.
Bytes reference_packet(const uint8_t* record, const Bytes& fresh_block);
