/*
 * Converts controller sets to and from INI text, with one group per controller holding its index,
 * outputs and occupied bits. Reading goes from the file's text through parse_ini, which checks the
 * line syntax, to read_controllers, which checks each group and the set as a whole. The original
 * text travels along with the parsed config so that Place can look up line numbers for the
 * messages. Writing goes the other way, and the groups may sit at the top level or under a root
 * group, so a set can be part of a larger file.
 */
#include "workbench/formats/controller_set.h"

#include <cstring>
#include <memory>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/tokenzr.h>

#include "hostkit/controller_description.h"
#include "workbench/formats/output_names.h"
#include "plugin/output_flags.h"
#include "workbench/formats/text_file.h"

namespace {

// The tokenizers that use these treat a run of separators as one, so "A, B" and "A|B" both give
// two names.
constexpr const char* kSeparators = " \t,|";

// Where a problem sits, for the messages: "FILE:LINE: [group]".
struct Place {
    // Both are references, so a Place must not outlive the text and file name it was made from.
    const std::string& file;
    const wxString& text;
    wxString group_path;  // as written in the header, root included

    // Searches the text for the line, since the parsed config is only asked for keys and values.
    // The line number is left out of the message when the group header is not found.
    std::string at(const wxString& key = wxString()) const {
        const int group_line = find_line(text, "[" + group_path + "]");
        int line = group_line;
        if (!key.empty() && group_line) {
            const int key_line = find_line(text, key, group_line + 1);
            const int next_group = find_line(text, "[", group_line + 1);
            if (key_line && (!next_group || key_line < next_group)) line = key_line;
        }
        std::string out = file;
        if (line) out += ":" + std::to_string(line);
        out += ": [" + group_path.ToStdString() + "]";
        if (!key.empty()) out += " " + key.ToStdString();
        return out;
    }
};

// Reads decimal, or hexadecimal after 0x in either case: "0x80" and "128" both give 128. A bare
// "0x" has no digits left and fails, as does 0x100000000, which needs a 33rd bit. `mask` is
// untouched on failure.
bool parse_mask(const wxString& text, uint32_t& mask) {
    unsigned long long value = 0;
    const bool hex = text.Lower().StartsWith("0x");
    const wxString digits = hex ? text.Mid(2) : text;
    if (digits.empty() || !digits.ToULongLong(&value, hex ? 16 : 10) || value > 0xFFFFFFFFull) return false;
    mask = static_cast<uint32_t>(value);
    return true;
}

// Reads the group that `config` currently has as its path, so the caller sets the path first. Any
// key it does not know is an error, which keeps a misspelt one from being silently ignored.
bool read_one(wxFileConfig& config, const Place& place, Controller& out, std::string& error) {
    // Zeroing gives absent keys a meaning: no outputs, and no occupied entries beyond those that
    // are read.
    std::memset(&out.config, 0, sizeof out.config);
    out.config.config_flags = 1;

    wxString key;
    long cookie = 0;
    bool has_index = false;
    for (bool more = config.GetFirstEntry(key, cookie); more; more = config.GetNextEntry(key, cookie)) {
        const wxString value = config.Read(key, wxString());
        if (key == "index") {
            long index = -1;
            if (!value.ToLong(&index) || index < 0 || index >= kControllerCount) {
                error = place.at(key) + ": index '" + value.ToStdString() + "' is not 0..8";
                return false;
            }
            out.config.controller_index = static_cast<uint8_t>(index);
            // Index 0 is valid and is also what the zeroed struct holds, so only this flag tells a
            // given index from a missing one.
            has_index = true;
        } else if (key == "outputs") {
            wxStringTokenizer names(value, kSeparators, wxTOKEN_STRTOK);
            while (names.HasMoreTokens()) {
                const wxString name = names.GetNextToken();
                const OutputName* row = find_output(name.ToStdString());
                if (!row) {
                    error = place.at(key) + ": unknown output name '" + name.ToStdString() + "'";
                    return false;
                }
                // Flags are combined by OR, so the order of the names does not matter and a
                // repeated one changes nothing.
                out.config.capability_flags |= row->flag;
            }
        } else if (key == "occupied") {
            wxStringTokenizer entries(value, kSeparators, wxTOKEN_STRTOK);
            int count = 0;
            while (entries.HasMoreTokens()) {
                const wxString entry = entries.GetNextToken();
                // An entry is an output name and a mask around a colon: an output X with its
                // lowest two bits taken is written X:0x03.
                const wxString name = entry.BeforeFirst(':');
                const OutputName* row = find_output(name.ToStdString());
                if (!row) {
                    error = place.at(key) + ": unknown output name '" + name.ToStdString() + "'";
                    return false;
                }
                uint32_t mask = 0;
                if (!entry.Contains(":") || !parse_mask(entry.AfterFirst(':'), mask)) {
                    error = place.at(key) + ": entry '" + entry.ToStdString() +
                            "' is not OUTPUT:MASK with a 32-bit mask";
                    return false;
                }
                // Checked before the entry is stored, because both arrays have room for
                // kOccupiedEntries and no more.
                if (count == kOccupiedEntries) {
                    error = place.at(key) + ": more than 12 occupied entries";
                    return false;
                }
                // The two arrays run in parallel: slot `count` holds the output's flag in one and
                // its taken bits in the other.
                out.config.occupied_output[count] = row->flag;
                out.config.occupied_bits[count] = mask;
                ++count;
            }
        } else {
            error = place.at(key) + ": unknown key '" + key.ToStdString() + "' (index, outputs, occupied)";
            return false;
        }
    }
    if (config.GetNumberOfGroups(false) > 0) {
        error = place.at() + ": controller groups cannot hold groups";
        return false;
    }
    if (!has_index) {
        error = place.at() + ": no index";
        return false;
    }
    return true;
}

// Names come out in the order of kOutputNames, whatever order they were read in, and a flag
// without a row there is left out.
wxString joined(uint32_t flags) {
    wxString out;
    for (const OutputName& row : kOutputNames)
        if (flags & row.flag) out += (out.empty() ? "" : " ") + wxString(row.name);
    return out;
}

}  // namespace

// The set used when the options name no controllers file. Each controller has its own index, and
// its occupied entries name only outputs it also offers: for Scanner A, 0x03 takes the lowest two
// bits of OUT_DIGITAL8_1 and 0xF0 the upper four of OUT_DIGITAL8_2.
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

// Checks every line before wxFileConfig sees the text, since that class only logs a malformed line
// and carries on. Returns null with `error` naming the first bad line.
std::unique_ptr<wxFileConfig> parse_ini(const wxString& text, const std::string& file, std::string& error) {
    // Empty tokens are kept so that blank lines count and `line` agrees with the number an editor
    // shows.
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    for (int line = 1; lines.HasMoreTokens(); ++line) {
        wxString row = lines.GetNextToken();
        // Trimming also removes the carriage return of a file with Windows line ends, which would
        // otherwise hide the closing bracket.
        row.Trim(true).Trim(false);
        if (row.empty() || row[0] == '#' || row[0] == ';') continue;
        // The length test refuses "[]", a group without a name; in the same way a line such as
        // "=5", with no key, is not an entry below.
        const bool group = row[0] == '[' && row.Last() == ']' && row.length() > 2;
        const bool entry = row[0] != '[' && row[0] != '=' && row.Contains("=");
        if (!group && !entry) {
            error = file + ":" + std::to_string(line) + ": neither a [group] nor a key = value line";
            return nullptr;
        }
    }
    wxLogNull quiet;
    // The memory stream reads from this buffer without copying it, so the buffer has to live until
    // the config has been built.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    wxMemoryInputStream stream(utf8.data(), utf8.length());
    auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
    config->SetExpandEnvVars(false);  // "$HOME" in a name is a name
    return config;
}

// Replaces `set` with the controllers in the groups directly below `root`, or at the top level
// when it is empty. On failure `set` may hold the groups read before the bad one, so callers
// should use it only after true.
bool read_controllers(wxFileConfig& config, const wxString& root, const wxString& text,
                      const std::string& file, ControllerSet& set, std::string& error) {
    set.clear();
    const wxString base = root.empty() ? "/" : "/" + root;
    config.SetPath(base);
    if (root.empty() && config.GetNumberOfEntries(false) > 0) {
        error = file + ": keys outside a controller group";
        return false;
    }
    // The names are collected first, because reading a group moves the config's path, which the
    // enumeration depends on.
    std::vector<wxString> groups;
    wxString group;
    long cookie = 0;
    for (bool more = config.GetFirstGroup(group, cookie); more; more = config.GetNextGroup(group, cookie))
        groups.push_back(group);
    bool used[kControllerCount] = {};
    for (const wxString& name : groups) {
        // The path is built as the header spells it: root "r" and group "a" are looked up as
        // "[r/a]".
        const Place place{file, text, root.empty() ? name : root + "/" + name};
        config.SetPath(base + "/" + name);
        Controller controller{name.ToStdString(), {}};
        const bool ok = read_one(config, place, controller, error);
        // The path goes back to the base before the result is looked at, so a bad group does not
        // leave the config inside it.
        config.SetPath(base);
        if (!ok) return false;
        const int index = controller.config.controller_index;
        // read_one accepts an index only below kControllerCount, so it is a valid subscript here.
        if (used[index]) {
            error = place.at("index") + ": controller index " + std::to_string(index) + " is used twice";
            return false;
        }
        used[index] = true;
        set.push_back(controller);
    }
    if (set.empty()) {
        error = file + ": no controller groups";
        return false;
    }
    return true;
}

bool load_controller_file(const std::string& path, ControllerSet& set, std::string& error) {
    wxString text;
    if (!read_text_file(path, text, error)) return false;
    auto config = parse_ini(text, path, error);
    return config && read_controllers(*config, "", text, path, set, error);
}

// Writes the keys read_one understands, so the text can be read back by read_controllers with the
// same root.
void write_controllers(wxFileConfig& config, const wxString& root, const ControllerSet& set) {
    const wxString base = root.empty() ? "" : "/" + root;
    for (const Controller& controller : set) {
        config.SetPath(base + "/" + wxString::FromUTF8(controller.label));
        const ControllerConfig& c = controller.config;
        config.Write("index", static_cast<long>(c.controller_index));
        config.Write("outputs", joined(c.capability_flags));
        wxString occupied;
        for (int i = 0; i < kOccupiedEntries; ++i) {
            const OutputName* row = find_output(c.occupied_output[i]);
            // Slots whose output has no name are skipped, as there would be nothing to write
            // before the colon.
            if (!row) continue;
            occupied += wxString::Format("%s%s:0x%X", occupied.empty() ? "" : " ", row->name, c.occupied_bits[i]);
        }
        // With nothing occupied the key is left out, which reads back as no entries.
        if (!occupied.empty()) config.Write("occupied", occupied);
    }
    config.SetPath("/");
}

// The config has no file names and a style of 0, so it lives in memory only and the text is taken
// from the stream it is saved to.
wxString controller_file_text(const ControllerSet& set) {
    wxFileConfig config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
    write_controllers(config, "", set);
    wxStringOutputStream out;
    config.Save(out, wxConvUTF8);
    return out.GetString();
}
