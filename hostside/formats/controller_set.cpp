/*
 * Turns INI groups into controller sets and back into text. Each group goes through read_one,
 * which clears a config and passes the entries one by one to the reader for their key; the check
 * functions take the same path, discard the config and keep the error. parse_controller_text hands
 * those checks to the parser, then lets read_controllers build the set and refuse an index used
 * twice. Readers return a bare problem, and read_entry puts the place in the document in front of
 * it.
 */
#include "hostside/formats/controller_set.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <fmt/format.h>

#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "hostside/formats/input_file.h"
#include "hostside/formats/message_text.h"
#include "hostside/formats/output_names.h"

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '|'; }

// Calls `word` with each word of `text` between separators (" \t,|") until
// it returns false; false then.
template <class Word>
bool each_word(std::string_view text, Word word) {
    // Runs of separators are skipped, so "a, b" gives "a" and "b". Text without words never calls
    // word and returns true.
    for (size_t at = 0; at < text.size();) {
        if (is_separator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !is_separator(text[end])) ++end;
        if (!word(text.substr(at, end - at))) return false;
        at = end;
    }
    return true;
}

// The output table by name, made once: a controller set names a dozen
// outputs per controller and is read whenever a job is.
const OutputName* output_named(std::string_view name) {
    // Keys and pointers refer into kOutputNames instead of copying it. Should two rows share a
    // name, emplace keeps the first.
    static const std::unordered_map<std::string_view, const OutputName*> index = [] {
        std::unordered_map<std::string_view, const OutputName*> made;
        for (const OutputName& row : kOutputNames) made.emplace(row.name, &row);
        return made;
    }();
    const auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

// Takes plain decimal or 0x hexadecimal and leaves mask untouched on failure. The character and
// length checks come before std::stoull, which would throw on text without digits or on a number
// too large for it.
bool parse_mask(const std::string& text, uint32_t& mask) {
    // A bare "0x" is too short to count as hexadecimal, so it is tested as decimal and refused for
    // its x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos ||
        digits.size() > (hex ? 8u : 10u))
        return false;
    const unsigned long long value = std::stoull(digits, nullptr, hex ? 16 : 10);
    // Only decimal can get here too large: 4294967296 has ten digits but needs 33 bits, while
    // eight hexadecimal digits end at 0xFFFFFFFF.
    if (value > 0xFFFFFFFFull) return false;
    mask = static_cast<uint32_t>(value);
    return true;
}

using Problem = std::string;  // empty: fine

Problem read_index(const std::string& value, ControllerConfig& config) {
    // Exactly one digit is accepted, so "07" is refused. The upper bound keeps controller_index
    // usable as a subscript into arrays of kControllerCount.
    if (value.size() != 1 || value[0] < '0' || value[0] >= '0' + kControllerCount)
        return message_text(_("index '%1' is not 0..8"), {value});
    config.controller_index = static_cast<uint8_t>(value[0] - '0');
    return {};
}

Problem read_outputs(const std::string& value, ControllerConfig& config) {
    Problem problem;
    each_word(value, [&](std::string_view name) {
        const OutputName* row = output_named(name);
        // Flags are combined with OR, so naming an output twice changes nothing.
        if (!row) problem = message_text(_("unknown output name '%1'"), {std::string(name)});
        else config.capability_flags |= row->flag;
        return row != nullptr;
    });
    return problem;
}

Problem read_occupied(const std::string& value, ControllerConfig& config) {
    int count = 0;
    Problem problem;
    each_word(value, [&](std::string_view entry) {
        // Without a colon, substr(0, npos) yields the whole entry, so the name is still looked up
        // and an unknown one is reported as such.
        const size_t colon = entry.find(':');
        const OutputName* row = output_named(entry.substr(0, colon));
        uint32_t mask = 0;
        // The colon test must precede the mask: npos + 1 wraps to 0 and would pass the whole entry
        // to parse_mask. The count test comes before the writes below, so both arrays stay within
        // kOccupiedEntries.
        if (!row)
            problem = message_text(_("unknown output name '%1'"), {std::string(entry.substr(0, colon))});
        else if (colon == std::string::npos || !parse_mask(std::string(entry.substr(colon + 1)), mask))
            problem = message_text(_("entry '%1' is not OUTPUT:MASK with a 32-bit mask"), {std::string(entry)});
        else if (count == kOccupiedEntries)
            problem = message_text(_("more than 12 occupied entries"));
        if (!problem.empty()) return false;
        config.occupied_output[count] = row->flag;
        config.occupied_bits[count] = mask;
        ++count;
        return true;
    });
    return problem;
}

// A new key needs a reader and a row here; checking and reading both use this table.
const struct {
    const char* key;
    Problem (*read)(const std::string& value, ControllerConfig& config);
} kControllerKeys[] = {
    {"index", read_index},
    {"outputs", read_outputs},
    {"occupied", read_occupied},
};

bool read_entry(const IniDocument& document, const IniGroup& group, const IniEntry& entry, ControllerConfig& config,
                std::string& error) {
    // The message only for a key that is unknown: translating it costs more
    // than reading a controller.
    const auto known = std::find_if(std::begin(kControllerKeys), std::end(kControllerKeys),
                                    [&](const auto& key) { return entry.key == key.key; });
    const Problem problem = known != std::end(kControllerKeys)
                                ? known->read(entry.value, config)
                                : message_text(_("unknown key (index, outputs, occupied)"));
    if (problem.empty()) return true;
    error = ini_place(document, group, &entry) + ": " + problem;
    return false;
}

bool read_one(const IniDocument& document, const IniGroup& group, size_t label_at, Controller& out,
              std::string& error) {
    // label_at is the length of the prefix in front of the label and must not exceed the name's
    // length, or substr throws.
    out.label = group.name.substr(label_at);
    // Clearing the raw bytes also gives any padding a known value, which matters where configs are
    // compared with memcmp.
    std::memset(&out.config, 0, sizeof out.config);
    out.config.config_flags = VAXO_CONFIG_VALID;
    for (const IniEntry& entry : group.entries)
        if (!read_entry(document, group, entry, out.config, error)) return false;
    // The cleared config already says index 0, so a missing key has to be caught here or the group
    // would pass as controller 0.
    if (!group.find("index")) {
        error = message_text(_("%1: no index"), {ini_place(document, group)});
        return false;
    }
    return true;
}

std::string joined(uint32_t flags) {
    std::string out;
    for (const OutputName* row : outputs_in(flags)) out += (out.empty() ? "" : " ") + std::string(row->name);
    return out;
}

}  // namespace

// The indexes 0, 1 and 2 differ, as read_controllers demands of a file, and each occupied output
// is also among its controller's outputs.
ControllerSet builtin_controllers() {
    return {
        {"Scanner A",
         make_controller(0,
                     OUT_LASER1_VALUE | OUT_LASER2_VALUE | OUT_LASER1_BITS | OUT_LASER2_BITS | OUT_DIGITAL8_1 |
                         OUT_DIGITAL8_2 | OUT_DIGITAL16_1 | OUT_ANALOG8_1 | OUT_ANALOG8_2 | OUT_SERIAL1,
                     {{OUT_DIGITAL8_1, 0x03}, {OUT_DIGITAL8_2, 0xF0}, {OUT_LASER2_BITS, 0x80}})},
        {"Scanner B",
         make_controller(1,
                     OUT_DIGITAL16_1 | OUT_DIGITAL16_2 | OUT_DIGITAL32 | OUT_ANALOG10_1 | OUT_ANALOG10_2 |
                         OUT_ANALOG10_3 | OUT_ANALOG10_4 | OUT_ANALOG10_5 | OUT_ANALOG10_6 | OUT_ANALOG12_1 |
                         OUT_ANALOG12_2 | OUT_ANALOG12_3 | OUT_SERIAL1 | OUT_SERIAL2,
                     {{OUT_DIGITAL32, 0xFF000000}, {OUT_ANALOG10_6, 0x3FF}})},
        {"Scanner C",
         make_controller(2,
                     OUT_LASER1_VALUE | OUT_DIGITAL8_1 | OUT_ANALOG12_1 | OUT_ANALOG16_1 | OUT_ANALOG16_2 |
                         OUT_ANALOG16_3 | OUT_SERIAL2,
                     {{OUT_ANALOG16_3, 0xFFFF}, {OUT_DIGITAL8_1, 0x0F}})},
    };
}

bool check_controller_entry(const IniDocument& document, const IniGroup& group, const IniEntry& entry,
                            std::string& error) {
    // A scratch config: the entry is judged alone, without the others in its group.
    ControllerConfig config;
    std::memset(&config, 0, sizeof config);
    return read_entry(document, group, entry, config, error);
}

bool check_controller_group(const IniDocument& document, const IniGroup& group, size_t label_at, std::string& error) {
    Controller controller;
    return read_one(document, group, label_at, controller, error);
}

bool read_controllers(const IniDocument& document, const std::vector<const IniGroup*>& groups, size_t label_at,
                      ControllerSet& set, std::string& error) {
    ControllerSet read;
    // Remembers which group took each index, so that the error can name the earlier one. read_one
    // has already refused a missing or out-of-range index, which keeps the subscript in bounds.
    const IniGroup* user[kControllerCount] = {};
    for (const IniGroup* group : groups) {
        Controller controller;
        if (!read_one(document, *group, label_at, controller, error)) return false;
        const int index = controller.config.controller_index;
        if (user[index]) {
            error = message_text(_("%1: index %2 is already used by [%3] (line %4)"),
                                 {ini_place(document, *group, group->find("index")), std::to_string(index),
                                  user[index]->name, std::to_string(user[index]->line)});
            return false;
        }
        user[index] = group;
        read.push_back(controller);
    }
    // The caller's set is replaced only after every group has passed; on failure it keeps its old
    // contents.
    set = std::move(read);
    return true;
}

bool load_controller_file(const std::string& path, ControllerSet& set, std::string& error) {
    std::string text;
    return read_regular_file(path, kTextFileLimit, wxTRANSLATE("a controller set"), text, error) &&
           parse_controller_text(text, path, set, error);
}

bool parse_controller_text(const std::string& text, const std::string& path, ControllerSet& set, std::string& error) {
    IniDocument document;
    IniChecks checks;
    checks.entry = check_controller_entry;
    // Group names in a controller file are the labels themselves, hence label_at 0 here and in the
    // read_controllers call below.
    checks.group = [](const IniDocument& document, const IniGroup& group, std::string& error) {
        return check_controller_group(document, group, 0, error);
    };
    if (!parse_ini(text, path, document, error, checks)) return false;
    if (document.groups.empty()) {
        error = message_text(_("%1: no controller groups (an empty controller set is an error)"), {path});
        return false;
    }
    // These pointers refer into document.groups, so the document must stay unchanged until
    // read_controllers returns.
    std::vector<const IniGroup*> groups;
    for (const IniGroup& group : document.groups) groups.push_back(&group);
    return read_controllers(document, groups, 0, set, error);
}

// Writes the form the readers accept; reading it back takes the prefix's length as label_at.
std::string controller_groups_text(const ControllerSet& set, const std::string& prefix) {
    std::string out;
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        out += "[" + prefix + controller.label + "]\n";
        out += "index=" + std::to_string(c.controller_index) + "\n";
        out += "outputs=" + joined(c.capability_flags) + "\n";
        std::string occupied;
        for (int i = 0; i < kOccupiedEntries; ++i) {
            const OutputName* row = find_output(c.occupied_output[i]);
            // Slots whose flag has no output row are left out. Reading back fills the slots from 0
            // in the same order.
            if (!row) continue;
            // Masks are written in hexadecimal without leading zeros, so 0x0F becomes 0xF, which
            // parse_mask reads as the same value.
            occupied += fmt::format("{}{}:0x{:X}", occupied.empty() ? "" : " ", row->name, c.occupied_bits[i]);
        }
        if (!occupied.empty()) out += "occupied=" + occupied + "\n";
    }
    return out;
}
