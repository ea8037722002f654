/*
 * Turns decoded images, packets and controller sets into text for people and JSON for scripts. The
 * image and packet views walk the decoded fields in order: text fields are quoted and escaped, and
 * numeric ones go through format_values, which has one_value choose decimal, hexadecimal or flag
 * names by the field's name. The JSON twins keep plain numbers instead, so a script need not parse
 * the text. Packet views decode the block only when the run's status is VAXO_OK. The functions
 * share no state and can be called in whatever order suits.
 */
#include "hostside/formats/report.h"

#include <algorithm>
#include <fmt/format.h>
#include <sstream>
#include <vaxo/vaxo_exports.h>
#include <wx/intl.h>

#include "hostside/formats/message_text.h"
#include "hostside/formats/output_names.h"

namespace {

// Bit-wise fields read best in hexadecimal, the rest in decimal.
bool shows_hex(const std::string& name) {
    // These are substring matches, so a new field with "mask" anywhere in its name turns
    // hexadecimal by itself; only "header.magic" must match whole.
    return name.find("digital") != std::string::npos || name.find("mask") != std::string::npos ||
           name.find("flags") != std::string::npos || name == "header.magic";
}

std::string one_value(const std::string& name, int width, int64_t value) {
    // Tested before shows_hex, whose "flags" would match this name too and lose the flag names.
    if (name.find("output_flags") != std::string::npos)
        return fmt::format("0x{:08X} {}", static_cast<uint32_t>(value), flag_names(static_cast<uint32_t>(value)));
    if (!shows_hex(name)) return std::to_string(value);
    // `width` counts bytes and gives two digits each, so 5 in a field of width 2 reads 0x0005. It
    // is a minimum: a larger value is not cut.
    std::string out = fmt::format("0x{:0{}X}", static_cast<unsigned long long>(value), width * 2);
    if (width <= 2) {  // 8 and 16 bits: the bit pattern too, bit 0 rightmost
        out += " (";
        // The shift binds tighter than the &, so each turn tests one bit, highest first: 5 with
        // width 1 gives "0x05 (00000101)".
        for (int bit = width * 8 - 1; bit >= 0; --bit) out += (value >> bit & 1) ? '1' : '0';
        out += ")";
    }
    return out;
}

// Going from 32 unsigned to 64 signed bits keeps each value: 0xFFFFFFFF stays 4294967295 and does
// not become -1.
std::vector<int64_t> widened(const std::vector<uint32_t>& values) { return {values.begin(), values.end()}; }

}  // namespace

std::string format_values(const std::string& name, int width, const std::vector<int64_t>& values) {
    std::string out;
    // The separator goes before every value but the first, so {1, 2} gives "1, 2" and an empty
    // list gives an empty string.
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + one_value(name, width, values[i]);
    return out;
}

std::string hex_dump(const std::vector<uint8_t>& bytes) {
    std::string out;
    bool skipping = false;
    for (size_t row = 0; row < bytes.size(); row += 16) {
        // Rows equal to the one before collapse into one "*", as hexdump -C does.
        const bool last = row + 16 >= bytes.size();
        // `!last` does two jobs: it keeps the final row visible, so the dump shows where the data
        // ends, and it ensures that 16 bytes are there to compare. With 48 zero bytes, row 0 is
        // printed, row 16 becomes "*" and row 32 is printed again.
        if (row >= 16 && !last && std::equal(bytes.begin() + row, bytes.begin() + row + 16, bytes.begin() + row - 16)) {
            if (!skipping) out += "*\n";
            skipping = true;
            continue;
        }
        // A printed row ends the run, so that a later run of equal rows gets a "*" of its own.
        skipping = false;
        out += fmt::format("{:04x} ", row);
        std::string text;
        for (size_t i = row; i < row + 16; ++i) {
            if (i < bytes.size()) {
                out += fmt::format(" {:02x}", bytes[i]);
                // Only 0x20 to 0x7E are printable ASCII; other bytes become a dot, which keeps one
                // character per byte.
                text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
            } else {
                // As wide as one " xx", so the text column of a short last row stays in line.
                out += "   ";
            }
        }
        out += "  " + text + "\n";
    }
    return out;
}

// `bytes` supplies only the size in the heading; the values shown come from `image`, so both must
// belong to the same data.
std::string format_image(const DecodedImage& image, const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    out << "version " << image.version << " (loads as version " << image.loads_as << "), " << bytes.size()
        << " bytes\n";
    for (const DecodedField& field : image.fields) {
        const ImageFieldLayout& layout = *field.layout;
        out << fmt::format("  {:3}  {:<18} ", layout.offset, layout.name);
        if (layout.kind == FieldKind::text)
            out << '"' << escape_text(field.text) << '"';
        else
            out << format_values(layout.name, layout.width, field.values);
        // An absent field is still listed with its value, so every version shows the same rows.
        if (!field.present) out << "   [not in version " << image.loads_as << ": default]";
        out << "\n";
    }
    for (uint16_t offset : image.nonzero_reserved)
        out << "  note: reserved byte " << offset << " is not zero (a load ignores it)\n";
    return out.str();
}

Json image_json(const DecodedImage& image, const std::vector<uint8_t>& bytes) {
    Json fields = Json::array();
    // A field whose layout counts one value becomes a bare number, a longer one an array. The
    // choice follows the layout, so `values` must hold at least one entry when the count is 1.
    for (const DecodedField& field : image.fields) {
        const ImageFieldLayout& layout = *field.layout;
        Json value;
        if (layout.kind == FieldKind::text)
            value = stored_text_json(field.text);
        else if (layout.count == 1)
            value = field.values[0];
        else
            value = field.values;
        fields.push_back({{"name", layout.name}, {"offset", layout.offset}, {"present", field.present}, {"value", value}});
    }
    return {{"size", bytes.size()},
            {"version", image.version},
            {"loads_as", image.loads_as},
            {"fields", fields},
            {"nonzero_reserved", image.nonzero_reserved}};
}

std::string format_packet(const PacketRun& run) {
    std::ostringstream out;
    out << "vaxo_get_bin_value: status " << run.info.status << ", controller " << run.info.controller << ", code "
        << run.info.code;
    // Without VAXO_OK the block is empty (PluginHost::run fills it only then), so decoding must
    // not be reached.
    if (run.info.status != VAXO_OK) return out.str() + " (no packet)\n";
    out << fmt::format(", flags 0x{:08X}", run.info.flags) << ", " << run.block.size() << " bytes\n";
    for (const PacketField& field : decode_packet(run.block)) {
        const PacketFieldLayout& layout = *field.layout;
        out << fmt::format("  {:3}  {:<26} ", layout.offset, layout.name);
        if (layout.is_text)
            out << '"' << escape_text(field.text) << '"';
        else
            out << format_values(layout.name, layout.width, widened(field.values));
        out << "\n";
    }
    return out.str();
}

Json packet_json(const PacketRun& run) {
    Json packet = {{"status", run.info.status}, {"controller", run.info.controller}, {"code", run.info.code}};
    // After a failed run the object has just these three keys; a script must look at "status"
    // before it reads "fields" or "hex".
    if (run.info.status != VAXO_OK) return packet;
    Json fields = Json::array();
    // Here the number of decoded values, not the layout, decides between a bare number and an
    // array.
    for (const PacketField& field : decode_packet(run.block)) {
        Json value;
        if (field.layout->is_text)
            value = stored_text_json(field.text);
        else if (field.values.size() == 1)
            value = field.values[0];
        else
            value = field.values;
        fields.push_back({{"name", field.layout->name}, {"offset", field.layout->offset}, {"value", value}});
    }
    packet["flags"] = run.info.flags;
    packet["size"] = run.block.size();
    packet["fields"] = fields;
    packet["hex"] = hex_string(std::string(run.block.begin(), run.block.end()));
    return packet;
}

std::string format_controllers(const ControllerSet& set) {
    // The labels under a controller take the width of the longer one, so that
    // the values line up in every language.
    const wxString offers = _("offers:"), occupied = _("occupied:");
    // Lengths are taken in characters before the conversion to UTF-8, where an accented letter
    // would count as several. In English, "offers:" has 7 and "occupied:" 9, so the width is 10
    // and the labels get 3 blanks and 1.
    const size_t width = std::max(offers.length(), occupied.length()) + 1;
    const auto label = [width](const wxString& text) {
        return "  " + (text + wxString(' ', width - text.length())).utf8_string();
    };
    std::string out;
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        // Compares addresses, which works because the loop variable is a reference into `set`; a
        // copy would differ from the front every time.
        if (&controller != &set.front()) out += "\n";
        // People count from one: index 0 is shown as controller 1, with the raw index in the
        // parentheses.
        out += message_text(_("%1 %2 (index %3, %4)"),
                            {_("Scanner Controller").utf8_string(), std::to_string(c.controller_index + 1),
                             std::to_string(c.controller_index), controller.label}) +
               "\n";
        // Blanks between the names let a narrow view wrap the line.
        std::string offered;
        for (const OutputName* row : outputs_in(c.capability_flags))
            offered += (offered.empty() ? "" : ", ") + std::string(row->name);
        out += label(offers) + (offered.empty() ? _("nothing").utf8_string() : offered) + "\n";
        for (int i = 0; i < kOccupiedEntries; ++i) {
            // A zero entry is unused. It is skipped rather than ending the loop, so entries after
            // a gap are still listed.
            if (!c.occupied_output[i]) continue;
            const OutputName* row = find_output(c.occupied_output[i]);
            out += label(occupied) + message_text(_("%1 bits 0x%2"), {row ? row->name : flag_names(c.occupied_output[i]),
                                                                     fmt::format("{:X}", c.occupied_bits[i])});
            // The mask must be nonzero, or the comparison would hold for no bits at all. Bits
            // outside it do not matter: with a mask of 0xFF, 0x1FF counts as all of it and 0x7F
            // does not.
            if (row && row->width_mask && (c.occupied_bits[i] & row->width_mask) == row->width_mask)
                out += " " + _("(all of it)").utf8_string();
            out += "\n";
        }
    }
    return out;
}

// Holds the same facts as format_controllers, but with the raw index and the occupied bits as
// plain numbers; a controller without outputs gets an empty array instead of a word.
Json controllers_json(const ControllerSet& set) {
    Json controllers = Json::array();
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        Json outputs = Json::array(), occupied = Json::array();
        for (const OutputName* row : outputs_in(c.capability_flags)) outputs.push_back(row->name);
        for (int i = 0; i < kOccupiedEntries; ++i)
            if (c.occupied_output[i])
                occupied.push_back({{"output", flag_names(c.occupied_output[i])}, {"bits", c.occupied_bits[i]}});
        controllers.push_back({{"label", controller.label},
                               {"index", c.controller_index},
                               {"outputs", outputs},
                               {"occupied", occupied}});
    }
    return controllers;
}
