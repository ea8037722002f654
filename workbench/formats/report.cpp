/*
 * Renders decoded images, packet runs and controller sets, each as text for reading and as JSON
 * through JsonWriter. The two forms walk the same decoded fields, with names and offsets taken
 * from the field layouts; the text form picks decimal or hexadecimal by field name, while JSON
 * keeps plain numbers. Nothing here changes its input, and the JSON functions write straight into
 * the caller's writer.
 */
#include "workbench/formats/report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "workbench/formats/json_writer.h"
#include "workbench/formats/output_names.h"
#include "workbench/host/plugin_host.h"

namespace {

// The attribute lets the compiler check the arguments against the format string.
std::string printf_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_string(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Cuts the result at 255 characters, so this suits short pieces; longer text is appended by
    // the callers themselves.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Bit-wise fields read best in hexadecimal, the rest in decimal.
bool shows_hex(const std::string& name) {
    return name.find("digital") != std::string::npos || name.find("mask") != std::string::npos ||
           name.find("flags") != std::string::npos || name == "header.magic";
}

std::string one_value(const std::string& name, int width, int64_t value) {
    // Must come before the shows_hex test, which would also match such a name through "flags" and
    // leave out the output names.
    if (name.find("output_flags") != std::string::npos)
        return printf_string("0x%08llX %s", static_cast<unsigned long long>(value),
                             flag_names(static_cast<uint32_t>(value)).c_str());
    if (!shows_hex(name)) return std::to_string(value);
    // The width is in bytes and each byte takes two digits. A one-byte mask of 3 becomes "0x03
    // (00000011)".
    std::string out = printf_string("0x%0*llX", width * 2, static_cast<unsigned long long>(value));
    if (width <= 2) {  // 8 and 16 bits: the bit pattern too, bit 0 rightmost
        out += " (";
        for (int bit = width * 8 - 1; bit >= 0; --bit) out += (value >> bit & 1) ? '1' : '0';
        out += ")";
    }
    return out;
}

// Widening from unsigned keeps values of 0x80000000 and above positive, so both packets and images
// can share format_values.
std::vector<int64_t> widened(const std::vector<uint32_t>& values) { return {values.begin(), values.end()}; }

}  // namespace

std::string format_values(const std::string& name, int width, const std::vector<int64_t>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + one_value(name, width, values[i]);
    return out;
}

// Prints 16 bytes a row: offset, hexadecimal, then printable ASCII with dots for the rest. For 64
// zero bytes it prints row 0000, one "*" for the rows at 0x10 and 0x20, and row 0030.
std::string hex_dump(const std::vector<uint8_t>& bytes) {
    std::string out;
    bool skipping = false;
    for (size_t row = 0; row < bytes.size(); row += 16) {
        // Rows equal to the one before collapse into one "*", as hexdump -C does.
        const bool last = row + 16 >= bytes.size();
        // The last row is printed even when it repeats, which shows where the data ends. It is
        // also the only one that can be short, so the comparison has 16 bytes on both sides.
        if (row >= 16 && !last && std::equal(bytes.begin() + row, bytes.begin() + row + 16, bytes.begin() + row - 16)) {
            if (!skipping) out += "*\n";
            skipping = true;
            continue;
        }
        skipping = false;
        out += printf_string("%04zx ", row);
        std::string text;
        for (size_t i = row; i < row + 16; ++i) {
            if (i < bytes.size()) {
                out += printf_string(" %02x", bytes[i]);
                text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
            } else {
                // Three blanks stand for each absent byte, so the text column of a short last row
                // stays aligned.
                out += "   ";
            }
        }
        out += "  " + text + "\n";
    }
    return out;
}

std::string format_image(const DecodedImage& image, const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    out << "version " << image.version << " (loads as version " << image.loads_as << "), " << bytes.size()
        << " bytes\n";
    for (const DecodedField& field : image.fields) {
        const ImageFieldLayout& layout = *field.layout;
        // Fixed widths for offset and name line the values up in a column.
        out << printf_string("  %3u  %-18s ", layout.offset, layout.name);
        if (layout.kind == FieldKind::text)
            out << '"' << escape_text(field.text) << '"';
        else
            out << format_values(layout.name, layout.width, field.values);
        if (!field.present) out << "   [not in version " << image.loads_as << ": default]";
        out << "\n";
    }
    for (uint16_t offset : image.nonzero_reserved)
        out << "  note: reserved byte " << offset << " is not zero (a load ignores it)\n";
    return out.str();
}

void write_image_json(JsonWriter& json, const DecodedImage& image, const std::vector<uint8_t>& bytes) {
    json.begin_object().field("size", bytes.size()).field("version", image.version).field("loads_as", image.loads_as);
    json.key("fields").begin_array();
    for (const DecodedField& field : image.fields) {
        const ImageFieldLayout& layout = *field.layout;
        json.begin_object().field("name", layout.name).field("offset", layout.offset).field("present", field.present);
        // Text goes in raw, since the writer does the escaping; format_image has to call
        // escape_text itself. A field whose layout count is 1 becomes a plain number, any other an
        // array.
        json.key("value");
        if (layout.kind == FieldKind::text)
            json.value(field.text);
        else if (layout.count == 1)
            json.value(field.values[0]);
        else
            json.values(field.values);
        json.end_object();
    }
    json.end_array().key("nonzero_reserved").begin_array();
    for (uint16_t offset : image.nonzero_reserved) json.value(offset);
    json.end_array().end_object();
}

std::string format_packet(const PacketRun& run) {
    std::ostringstream out;
    out << "vaxo_get_bin_value: status " << run.info.status << ", controller " << run.info.controller << ", code "
        << run.info.code;
    // Any status but 1 comes without a block, so there are no fields to decode.
    if (run.info.status != 1) return out.str() + " (no packet)\n";
    out << printf_string(", flags 0x%08X", run.info.flags) << ", " << run.block.size() << " bytes\n";
    for (const PacketField& field : decode_packet(run.block)) {
        const PacketFieldLayout& layout = *field.layout;
        out << printf_string("  %3u  %-26s ", layout.offset, layout.name);
        if (layout.is_text)
            out << '"' << escape_text(field.text) << '"';
        else
            out << format_values(layout.name, layout.width, widened(field.values));
        out << "\n";
    }
    return out.str();
}

void write_packet_json(JsonWriter& json, const PacketRun& run) {
    json.begin_object()
        .field("status", run.info.status)
        .field("controller", run.info.controller)
        .field("code", run.info.code);
    // The keys flags, size, fields and hex appear only with status 1; a reader must check the
    // status before using them.
    if (run.info.status == 1) {
        json.field("flags", run.info.flags).field("size", run.block.size());
        json.key("fields").begin_array();
        for (const PacketField& field : decode_packet(run.block)) {
            json.begin_object().field("name", field.layout->name).field("offset", field.layout->offset).key("value");
            if (field.layout->is_text)
                json.value(field.text);
            else if (field.values.size() == 1)
                json.value(field.values[0]);
            else
                json.values(widened(field.values));
            json.end_object();
        }
        json.end_array();
        // The whole block as one unbroken string of two digits per byte, beside the decoded
        // fields.
        std::string hex;
        for (uint8_t byte : run.block) hex += printf_string("%02x", byte);
        json.field("hex", hex);
    }
    json.end_object();
}

std::string format_controllers(const ControllerSet& set) {
    std::ostringstream out;
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        // People count controllers from 1, so index 0 is shown as Scanner Controller 1. Both the
        // sum and int{} are of type int, which prints as a number where a one-byte integer would
        // print as a character.
        out << "Scanner Controller " << c.controller_index + 1 << " (index " << int{c.controller_index} << ", "
            << controller.label << ")\n";
        out << "  offers:   " << flag_names(c.capability_flags) << "\n";
        for (int i = 0; i < kOccupiedEntries; ++i) {
            // An empty entry is skipped and does not end the list, so entries after a gap still
            // show.
            if (!c.occupied_output[i]) continue;
            const OutputName* row = find_output(c.occupied_output[i]);
            // Flags without a row of their own in the table fall back to flag_names.
            out << "  occupied: " << (row ? row->name : flag_names(c.occupied_output[i]))
                << printf_string(" bits 0x%X", c.occupied_bits[i]);
            // Holds when the occupied bits cover the full width: with a width mask of 0xFF, bits
            // 0xFF count as all of it and 0x03 do not. Outputs with a zero width mask never get
            // the note.
            if (row && row->width_mask && (c.occupied_bits[i] & row->width_mask) == row->width_mask)
                out << " (all of it)";
            out << "\n";
        }
    }
    return out.str();
}

void write_controllers_json(JsonWriter& json, const ControllerSet& set) {
    json.begin_array();
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        json.begin_object().field("label", controller.label).field("index", c.controller_index);
        json.key("outputs").begin_array();
        // The names follow the order of the table, whatever order a controller file listed them
        // in.
        for (const OutputName& row : kOutputNames)
            if (c.capability_flags & row.flag) json.value(row.name);
        json.end_array().key("occupied").begin_array();
        for (int i = 0; i < kOccupiedEntries; ++i) {
            if (!c.occupied_output[i]) continue;
            json.begin_object()
                .field("output", flag_names(c.occupied_output[i]))
                .field("bits", c.occupied_bits[i])
                .end_object();
        }
        json.end_array().end_object();
    }
    json.end_array();
}
