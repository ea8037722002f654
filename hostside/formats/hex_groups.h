// Hexadecimal in the job writer's own layout: each byte as two digits (either
// letter case), a blank after every two bytes but the last, nothing else:
//   0007 01d8 4c61 ... 5d
// This is most of a job file's bytes, so it is written and decoded many bytes
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

constexpr size_t kHexGroupBytes = 2;  // bytes between blanks

// How many hexadecimal characters, blanks included, `bytes` take in this layout.
constexpr size_t hex_groups_length(size_t bytes) { return bytes ? 2 * bytes + (bytes - 1) / kHexGroupBytes : 0; }

// Writes `count` bytes in this layout, lower case, at `out`: exactly
// hex_groups_length(count) characters.
void encode_hex_groups(const uint8_t* bytes, size_t count, char* out);

// How many bytes `length` characters in this layout hold; kNotHexGroups
// for a length no bytes take.
constexpr size_t kNotHexGroups = SIZE_MAX;
constexpr size_t hex_groups_bytes(size_t length) {
    static_assert(kHexGroupBytes == 2, "five characters for each two bytes");
    const size_t count = (2 * length + 2) / 5;
    return hex_groups_length(count) == length ? count : kNotHexGroups;
}

// Decodes `text` into `bytes`; false (with `bytes` unspecified) when `text`
// is not exactly this layout, so that a more lenient reader can take it.
bool decode_hex_groups(std::string_view text, std::vector<uint8_t>& bytes);
// The same into `out`, which has room for `room` bytes: how many bytes it
// decoded, or kNotHexGroups. Room beyond the decoded bytes is written over, a
// few dozen bytes at a time, so that each step of the decoding stores whole
// registers.
size_t decode_hex_groups(std::string_view text, uint8_t* out, size_t room);
