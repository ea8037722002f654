/*
 * Models from outside what the plug-in must do with an element's record. Images are flat
 * big-endian byte arrays, and the accessors find a field in them by its name in kImageLayout.
 * random_image makes input to load, reference_save predicts the image saved after it, and
 * first_image_difference names where two images part. check_packet decodes an image and a packet
 * block and compares them, while the controller functions supply the sets and rules from which
 * available_mask_bits works out a mask.
 */
#include "validator/record_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>

namespace {

// An unknown name is a mistake in the calling code and no finding about the plug-in, so it ends
// the process instead of returning an error.
const ImageFieldLayout& layout_of(const char* name) {
    for (int i = 0; i < kImageLayoutCount; ++i)
        if (std::strcmp(kImageLayout[i].name, name) == 0) return kImageLayout[i];
    std::fprintf(stderr, "validator: no image field %s\n", name);
    std::abort();
}

// The bits count as taken only when a single entry covers them together. For 0xFF, entries of 0x0F
// and 0xF0 leave the group free, while one entry of 0xFF does not; for a single bit, one entry
// containing it is enough.
bool bits_free(const ControllerConfig& config, uint32_t flag, uint32_t bits) {
    for (int i = 0; i < kOccupiedEntries; ++i)
        if (config.occupied_output[i] == flag && (config.occupied_bits[i] & bits) == bits) return false;
    return true;
}

// What the packet's field `name` must hold for the decoded image.
std::vector<uint32_t> expected_values(DecodedImage& image, const std::string& name) {
    // The result of find_field is used unchecked, so a name passed here must exist in the decoded
    // image.
    auto values = [&](const char* field) {
        std::vector<uint32_t> out;
        for (int64_t v : find_field(image, field)->values) out.push_back(static_cast<uint32_t>(v));
        return out;
    };
    auto anded = [&](const char* value, const char* mask) {
        // An image may keep value bits whose mask bit is clear, but the packet must send them as
        // 0: value 0xF5 under mask 0x0F is expected as 0x05.
        std::vector<uint32_t> v = values(value), m = values(mask);
        for (size_t i = 0; i < v.size(); ++i) v[i] &= m[i];
        return v;
    };
    if (name == "digital8_value") return anded("digital8_value", "digital8_mask");
    if (name == "digital16_value") return anded("digital16_value", "digital16_mask");
    // A value the packet sends in a field of its own (the 16-bit analogue
    // outputs), where the image keeps it among others.
    for (const OutputName& output : kOutputNames)
        if (name == output.packet_value.name && name != output.image_value.name)
            return {values(output.image_value.name)[output.image_value.index]};
    // The remaining fields have the same name in packet and image.
    return values(name.c_str());
}

// Each marker gets one pass from left to right, and case and the closing bracket count:
// "A[CR][cr]" becomes A, a carriage return and the unchanged "[cr]".
std::string resolve_markers(std::string text) {
    auto replace = [&](const std::string& marker, char with) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (text.compare(i, marker.size(), marker) == 0) {
                out += with;
                i += marker.size();
            } else {
                out += text[i++];
            }
        }
        text = out;
    };
    replace("[CR]", '\r');
    replace("[LF]", '\n');
    return text;
}

}  // namespace

const std::vector<const OutputName*>& bit_outputs() {
    // Built on the first call and then shared; the pointers refer to the rows of kOutputNames
    // themselves.
    static const std::vector<const OutputName*> rows = [] {
        std::vector<const OutputName*> out;
        for (const OutputName& row : kOutputNames)
            if (is_bit_output(row)) out.push_back(&row);
        return out;
    }();
    return rows;
}

// Element 2 of a field at offset 32 with width 4 lies at 32 + 2 * 4 = 40. The index is not checked
// against the field's count.
uint16_t image_offset(const char* name, int index) {
    const ImageFieldLayout& layout = layout_of(name);
    return static_cast<uint16_t>(layout.offset + index * layout.width);
}

uint32_t image_value(const Bytes& image, const char* name, int index) {
    const ImageFieldLayout& layout = layout_of(name);
    uint32_t value = 0;
    // The first byte is the highest, so 00 00 12 34 reads as 0x1234. at() throws when the image is
    // too short, but an index past the field's count reads whatever follows it.
    for (int i = 0; i < layout.width; ++i) value = value << 8 | image.at(layout.offset + index * layout.width + i);
    return value;
}

void set_image_value(Bytes& image, const char* name, int index, uint32_t value) {
    const ImageFieldLayout& layout = layout_of(name);
    // Fills from the last byte backwards with the lowest bits first, so bits beyond the width are
    // dropped: 0x12345 in a two-byte field is stored as 23 45.
    for (int i = layout.width - 1; i >= 0; --i, value >>= 8)
        image.at(layout.offset + index * layout.width + i) = static_cast<uint8_t>(value);
}

// Ends at the first NUL, or at the field's end when the text fills it. Nothing checks the bounds
// here, so the image must contain the whole field.
std::string image_text(const Bytes& image, const char* name) {
    const ImageFieldLayout& layout = layout_of(name);
    const auto begin = image.begin() + layout.offset;
    return std::string(begin, std::find(begin, begin + layout.count, 0));
}

Bytes random_image(CheckContext& context, bool ascii) {
    Bytes image(kImageSize, 0);
    for (int f = 0; f < kImageLayoutCount; ++f) {
        const ImageFieldLayout& layout = kImageLayout[f];
        uint8_t* at = image.data() + layout.offset;
        if (layout.kind == FieldKind::text) {
            // Now and then the longest text, which fills its field without a NUL.
            const uint32_t length = context.random(4) == 0 ? layout.count : context.random(layout.count + 1);
            // ASCII gives 0x20 to 0x7E, the printable range; otherwise 1 to 255. Neither yields a
            // NUL, which would end the text early.
            for (uint32_t i = 0; i < length; ++i)
                at[i] = static_cast<uint8_t>(ascii ? 0x20 + context.random(0x5F) : 1 + context.random(255));
            // The start is at most length - 4, so the four marker bytes stay within the text: with
            // length 10 it is 0 to 6, and the last byte written is 9.
            if (ascii && length >= 4 && context.random(2)) std::memcpy(at + context.random(length - 3), context.random(2) ? "[CR]" : "[LF]", 4);
        } else {
            for (int i = 0; i < layout.width * layout.count; ++i) at[i] = static_cast<uint8_t>(context.random_bits());
        }
    }
    // Must follow the loop, which fills these two fields with random bytes like the others. Bytes
    // that belong to no field keep their 0.
    set_image_value(image, "version", 0, kImageVersion);
    set_image_value(image, "length", 0, kImageSize);
    return image;
}

Bytes reference_save(const Bytes& input) {
    // Bytes past the image size are cut off before decoding, so a longer input is expected to save
    // like its first kImageSize bytes.
    const Bytes head(input.begin(), input.begin() + std::min<size_t>(input.size(), kImageSize));
    if (head.size() < 2) return encode_image(decode_image(Bytes(2, 0)));  // no version: loads like 1
    return encode_image(decode_image(head));
}

// A field at offset 100 with width 4 and count 3 covers bytes 100 to 111, so byte 109 is element
// (109 - 100) / 4 = 2. A field of one element is named without an index.
std::string image_field_at(size_t offset) {
    for (int f = 0; f < kImageLayoutCount; ++f) {
        const ImageFieldLayout& layout = kImageLayout[f];
        const size_t size = size_t{layout.width} * layout.count;
        if (offset < layout.offset || offset >= layout.offset + size) continue;
        if (layout.count == 1) return layout.name;
        if (layout.kind == FieldKind::text) return std::string(layout.name) + " char " + std::to_string(offset - layout.offset);
        return std::string(layout.name) + "[" + std::to_string((offset - layout.offset) / layout.width) + "]";
    }
    return "reserved";
}

std::string first_image_difference(const Bytes& got, const Bytes& expected) {
    // Sizes are compared first, because the loop below indexes `expected` by the length of `got`.
    if (got.size() != expected.size())
        return std::to_string(got.size()) + " bytes, expected " + std::to_string(expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != expected[i])
            return "byte " + std::to_string(i) + " (" + image_field_at(i) + "): " + hex_byte(got[i]) + ", expected " +
                   hex_byte(expected[i]);
    return {};
}

// Works down from the whole group to single bits: the group must be in the panel, its box enabled
// and its output flag set in the image before any bit can stay. An 8-bit group with 0x03 occupied
// keeps 0xFC; with 0xFF occupied in one entry its box is disabled and it keeps 0.
uint32_t available_mask_bits(const OutputName& group, const Bytes& image, const ControllerConfig& config,
                             uint32_t built) {
    const uint32_t all = group.width_mask;
    if (!(built & group.flag)) return all;  // no such group in the panel: nothing decides on it
    bool box_enabled = true;
    // Every bit output's box follows the controller but the 32-bit digital one's.
    if (group.flag != OUT_DIGITAL32)
        box_enabled = (config.capability_flags & group.flag) && bits_free(config, group.flag, all);
    if (!box_enabled || !(image_value(image, "output_flags") & group.flag)) return 0;
    uint32_t available = 0;
    // For the 32-bit digital group this loop is the sole test of occupied bits, as its box ignores
    // the controller.
    for (int b = 0; b < output_bits(group); ++b)
        if (bits_free(config, group.flag, 1u << b)) available |= 1u << b;
    return available;
}

std::string check_packet(const Bytes& image, const Bytes& block) {
    DecodedImage decoded = decode_image(image);
    // Must come before decode_packet, which is given blocks of at least the full size.
    if (block.size() < kPacketHeaderSize + kPacketAreaSize)
        return "the block holds " + std::to_string(block.size()) + " bytes, expected " +
               std::to_string(kPacketHeaderSize + kPacketAreaSize);
    const bool pulse = image_value(image, "pulse_flags") & PULSE_ENABLED;
    for (const PacketField& field : decode_packet(block)) {
        const std::string name = field.layout->name;
        // Of the header just the pulse duration is compared, and that only while the image has the
        // pulse enabled.
        if (name.rfind("header.", 0) == 0) {
            if (name == "header.pulse_duration_us" && pulse &&
                field.values[0] != image_value(image, "pulse_duration_us"))
                return "header pulse word " + std::to_string(field.values[0]) + ", expected " +
                       std::to_string(image_value(image, "pulse_duration_us"));
            continue;
        }
        if (field.layout->is_text) {
            const std::string expected = resolve_markers(find_field(decoded, name.c_str())->text);
            // The cut to the field's length comes after the markers are resolved, since each
            // shrinks from four characters to one and lets later text move into the field.
            if (field.text != expected.substr(0, field.layout->count))
                return name + " \"" + escape_text(field.text) + "\", expected \"" + escape_text(expected) + "\"";
            continue;
        }
        const std::vector<uint32_t> expected = expected_values(decoded, name);
        for (size_t i = 0; i < expected.size() && i < field.values.size(); ++i)
            if (field.values[i] != expected[i])
                return name + "[" + std::to_string(i) + "] " + std::to_string(field.values[i]) + ", expected " +
                       std::to_string(expected[i]);
    }
    return {};
}

ControllerSet validation_controllers(CheckContext& context) {
    ControllerSet set = builtin_controllers();
    std::vector<bool> used(kControllerCount, false);
    for (const Controller& c : set) used[c.config.controller_index] = true;
    const int extra = 1 + static_cast<int>(context.random(3));
    for (int n = 0; n < extra; ++n) {
        unsigned index = context.random(kControllerCount);
        // An index already in the set is skipped and not drawn again, so the one to three attempts
        // may add fewer controllers, or none. This keeps indices unique, which config_of relies on
        // as it returns the first match.
        if (used[index]) continue;
        used[index] = true;
        Controller c;
        c.label = "random " + std::to_string(index);
        c.config = make_controller(static_cast<uint8_t>(index), context.random_bits() & OUT_ALL_DEFINED);
        for (int i = 0; i < kOccupiedEntries; ++i) {
            // About one entry in three is filled; the others stay as make_controller left them.
            if (context.random(3)) continue;
            const OutputName& group = *bit_outputs()[context.random(static_cast<uint32_t>(bit_outputs().size()))];
            c.config.occupied_output[i] = group.flag;
            // One filled entry in four takes all 32 bits, which covers its group's full width and
            // so reaches the disabled-box case of available_mask_bits.
            c.config.occupied_bits[i] = context.random(4) == 0 ? 0xFFFFFFFFu : context.random_bits();
        }
        set.push_back(c);
    }
    return set;
}

// The reference points into `set` and lasts only as long as that entry stays in place. An index
// not found gives a shared value-initialised configuration, so callers need no separate test.
const ControllerConfig& config_of(const ControllerSet& set, unsigned index) {
    static ControllerConfig none{};
    for (const Controller& c : set)
        if (c.config.controller_index == index) return c.config;
    return none;
}

// An output counts when at least one controller offers it; an empty set gives 0. This is the union
// that available_mask_bits takes as `built`.
uint32_t capability_union(const ControllerSet& set) {
    uint32_t all = 0;
    for (const Controller& c : set) all |= c.config.capability_flags;
    return all;
}
