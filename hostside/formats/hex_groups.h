// Hexadecimal in the job writer's own layout: each byte as two digits (either
// letter case), a blank after every two bytes but the last, nothing else:
//   0007 01d8 4c61 ... 5d
// This is most of a job file's bytes, so it is decoded many bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How many hexadecimal characters, blanks included, `bytes` take in this layout.
size_t hex_groups_length(size_t bytes);

// Decodes `text` into `bytes`; false (with `bytes` unspecified) when `text`
// is not exactly this layout, so that a more lenient reader can take it.
bool decode_hex_groups(std::string_view text, std::vector<uint8_t>& bytes);
