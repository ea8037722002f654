// The one reader of the workbench's INI files (controller sets and jobs).
// It is strict on purpose: every group and key keeps its line and the file's
// order, and anything it cannot place exactly is an error naming the file,
// the line, the group and the text, never a guess.
//
//   # or ; at the start of a line      a comment line
//   [name]                             a group; the name is trimmed
//   key = value                        blanks around key and value are dropped
//   key = value ; or # comment         after a blank, ; and # start a comment
//   key = "text"                       a quoted value keeps blanks, ; and #;
//                                      \" \\ \n \r \t are its escapes
//
// A repeated group or a repeated key in a group (in any letter case), a key
// before the first group, a line that is neither, bytes that are not UTF-8,
// a NUL byte and a line longer than kIniMaxLine are errors.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr size_t kIniMaxLine = 4096;  // bytes; an image's hex line takes about 1200

struct IniEntry {
    std::string key;
    std::string value;
    int line = 0;
};

struct IniGroup {
    std::string name;
    int line = 0;
    std::vector<IniEntry> entries;
    // Each key in lower case, with its index in `entries`: a group may hold
    // many keys, and each is looked up, never searched for.
    std::unordered_map<std::string, size_t> key_index;

    // The entry whose key is exactly `key`.
    const IniEntry* find(std::string_view key) const;
};

struct IniDocument {
    std::string file;  // for messages
    std::vector<IniGroup> groups;
};

// What a reader checks while the file is read, so that its first mistake
// stops the reading there; false with `error` set stops it.
struct IniChecks {
    // Each entry as soon as it is read (the last one of `group` then).
    std::function<bool(const IniDocument& document, const IniGroup& group, const IniEntry& entry, std::string& error)>
        entry;
    // Each group as soon as the next group starts. The last group, which a
    // cut file may leave incomplete, is the reader's to check after the parse.
    std::function<bool(const IniDocument& document, const IniGroup& group, std::string& error)> group;
};

// Parses `text`; false with `error` set ("FILE:LINE: [GROUP]: problem: 'text'")
// at the first problem, the parser's or one of `checks`.
bool parse_ini(std::string_view text, const std::string& file, IniDocument& document, std::string& error,
               const IniChecks& checks = {});

// "FILE:LINE: [GROUP] KEY" for messages about a parsed place; `key` may be null.
std::string ini_place(const IniDocument& document, const IniGroup& group, const IniEntry* key = nullptr);

// A value as the parser reads it back: plain when it can be, quoted otherwise.
std::string ini_value(std::string_view value);

// True when the bytes are well-formed UTF-8; `bad_at` is the first bad byte.
bool is_utf8(std::string_view text, size_t* bad_at = nullptr);
