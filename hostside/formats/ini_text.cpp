/*
 * Parses INI text line by line into groups of key = value entries, and writes values back so that
 * they read the same. parse_ini splits the text and hands each line to a LineParser, which checks
 * its bytes, then adds a group or an entry to the document. The first problem stops the parse with
 * a message giving file and line. Optional caller checks run during the parse, so their errors
 * come in file order with the syntax errors. The caller's document is replaced only once the whole
 * text has been accepted.
 */
#include "hostside/formats/ini_text.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <fmt/format.h>

#include "hostside/formats/message_text.h"

namespace {

constexpr size_t kShownText = 60;  // bytes of an offending line quoted in a message

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, so that text has to outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only. Bytes of longer UTF-8 sequences stay as they are, so group names that
// differ in the case of an accented letter count as different.
std::string lower_letters(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// The offending text as a message shows it: printable ASCII as it is, any
// other byte as \xNN, and no more than kShownText bytes of it.
std::string shown(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < kShownText; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values and print as two digits,
        // 0xC3 as \xC3. The limit counts bytes of the input, not the longer escaped output.
        const unsigned char c = text[i];
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += fmt::format("\\x{:02X}", c);
    }
    if (text.size() > kShownText) out += "...";
    return out;
}

// Returns the length of the sequence starting at `at`, which must lie inside the text, or 0 if it
// is malformed. For C3 A4 the lead gives 3 and the next byte adds six bits: 3 << 6 | 0x24 = 0xE4,
// length 2.
size_t utf8_sequence_length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t lowest, code;
    if ((lead & 0xE0) == 0xC0) length = 2, lowest = 0x80, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, lowest = 0x800, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, lowest = 0x10000, code = lead & 0x07;
    else return 0;
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // `lowest` rejects characters written longer than needed: C0 80 decodes to 0, below the 0x80 a
    // two-byte sequence must reach. ED A0 80 gives 0xD800, a surrogate, and is refused as well.
    return code < lowest || surrogate || code > 0x10FFFF ? 0 : length;
}

class LineParser {
public:
    LineParser(const std::string& file, IniDocument& document, std::string& error, const IniChecks& checks)
        : file_(file), document_(document), error_(error), checks_(checks) {}

    bool line(int number, std::string_view raw);

private:
    // A problem on a line inside a group names the group; one with a group's
    // header (`in_group` false) shows the header as the text.
    bool fail(int number, const std::string& problem, std::string_view text, bool in_group = true) {
        // Builds "file:7: [group]: problem: 'text'" and returns false, so that callers can report
        // and leave in one statement.
        error_ = file_ + ":" + std::to_string(number) + ": ";
        if (in_group && !document_.groups.empty()) error_ += "[" + shown(document_.groups.back().name) + "]: ";
        error_ += problem + ": '" + shown(text) + "'";
        return false;
    }
    bool group(int number, std::string_view text);
    bool entry(int number, std::string_view text);
    // Reads a quoted value from `text` (starting at the quote) into `value`;
    // `rest` gets what follows the closing quote.
    bool quoted(int number, std::string_view text, std::string& value, std::string_view& rest);

    // The parser keeps references to its constructor's arguments, so they must live as long as it
    // does.
    const std::string& file_;
    std::string_view line_;  // the trimmed line at work, for messages
    IniDocument& document_;
    // Each group's name in lower case, with its index: a job has a group per
    // element, so a repeat is looked up rather than searched for.
    std::unordered_map<std::string, size_t> group_index_;
    std::string& error_;
    const IniChecks& checks_;
};

// Where a comment starts in an unquoted value: the first ';' or '#' at its
// start or after a blank; the value's size for none. Each sign is looked for
// with memchr, which is many times faster than a test per byte on the long
// lines of a job.
size_t comment_start(std::string_view value) {
    for (size_t from = 0;;) {
        // npos is the largest size_t, so min picks the nearer sign and gives npos only when
        // neither is left. In "a;b ;c" the sign at 1 follows a letter and is passed over; the one
        // at 4 follows a blank and starts the comment.
        const size_t at = std::min(value.find(';', from), value.find('#', from));
        if (at == std::string_view::npos) return value.size();
        if (at == 0 || is_blank(value[at - 1])) return at;
        from = at + 1;
    }
}

bool is_comment_or_nothing(std::string_view rest) {
    rest = trimmed(rest);
    return rest.empty() || rest.front() == ';' || rest.front() == '#';
}

bool LineParser::line(int number, std::string_view raw) {
    // Dropped before the length test, so a file with CRLF line ends has the same limit as one with
    // LF.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // This test and the two after it come before comments are skipped, so comment lines must pass
    // them too.
    if (raw.size() > kIniMaxLine)
        return fail(number, message_text(_("line longer than %1 bytes"), {std::to_string(kIniMaxLine)}), raw);
    if (raw.find('\0') != std::string_view::npos) return fail(number, message_text(_("NUL byte (not a text file)")), raw);
    size_t bad_at = 0;
    if (!is_utf8(raw, &bad_at))
        return fail(number, message_text(_("not UTF-8 text (byte 0x%1 at column %2)"),
                                         {fmt::format("{:02X}", static_cast<unsigned char>(raw[bad_at])),
                                          std::to_string(bad_at + 1)}),
                    raw);
    const std::string_view text = trimmed(raw);
    if (text.empty() || text.front() == '#' || text.front() == ';') return true;
    if (text.front() == '[') return group(number, text);
    return entry(number, text);
}

bool LineParser::group(int number, std::string_view text) {
    // The first ']' closes the header, so a name cannot contain one. For "[]" it is at 1 and the
    // name is empty, which the next test reports.
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return fail(number, message_text(_("group header without ']'")), text, false);
    const std::string_view name = trimmed(text.substr(1, close - 1));
    if (name.empty()) return fail(number, message_text(_("group without a name")), text, false);
    if (!is_comment_or_nothing(text.substr(close + 1))) return fail(number, message_text(_("text after the group header")), text, false);
    // The index stored is the place the group takes when it is pushed below; nothing may be added
    // to the groups in between.
    const auto [earlier, added] = group_index_.emplace(lower_letters(name), document_.groups.size());
    if (!added)
        return fail(number, message_text(_("group repeated (first on line %1)"),
                                         {std::to_string(document_.groups[earlier->second].line)}),
                    text, false);
    // A group is complete only when the next header arrives, so the previous one is checked here,
    // before the new one is added and back() changes. parse_ini makes no such call for a file's
    // last group.
    if (checks_.group && !document_.groups.empty() && !checks_.group(document_, document_.groups.back(), error_))
        return false;
    document_.groups.push_back(IniGroup{std::string(name), number, {}, {}});
    return true;
}

bool LineParser::entry(int number, std::string_view text) {
    line_ = text;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return fail(number, message_text(_("neither a [group] nor a key = value line")), text);
    const std::string_view key = trimmed(text.substr(0, equals));
    if (key.empty()) return fail(number, message_text(_("no key before '='")), text);
    if (!std::all_of(key.begin(), key.end(), is_key_char))
        return fail(number, message_text(_("a key is letters, digits, '_', '-' and '.'")), text);
    if (document_.groups.empty()) return fail(number, message_text(_("key before the first [group]")), text);
    IniGroup& group = document_.groups.back();
    // Keys are compared without case, so "Index" after "index" in one group is a repeat. The
    // stored index relies on the entry being pushed further down.
    const auto [earlier, added] = group.key_index.emplace(lower_letters(key), group.entries.size());
    if (!added)
        return fail(number, message_text(_("key repeated (first on line %1)"), {std::to_string(group.entries[earlier->second].line)}), text);

    std::string_view rest = trimmed(text.substr(equals + 1));
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
        // Passing `rest` twice works because quoted takes its text as a view by value; setting the
        // output does not change what it reads.
        if (!quoted(number, rest, value, rest)) return false;
        if (!is_comment_or_nothing(rest)) return fail(number, message_text(_("text after the closing quote")), text);
    } else {
        // The cut comes before the second trim, which removes the blanks in front of the comment:
        // "5 ; note" gives "5".
        const size_t end = comment_start(rest);
        value = trimmed(rest.substr(0, end));
    }
    group.entries.push_back(IniEntry{std::string(key), std::move(value), number});
    return !checks_.entry || checks_.entry(document_, group, group.entries.back(), error_);
}

bool LineParser::quoted(int number, std::string_view text, std::string& value, std::string_view& rest) {
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            rest = text.substr(i + 1);
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so it is reported as a missing
        // closing quote.
        if (++i == text.size()) break;
        switch (text[i]) {
            case '"': value += '"'; break;
            case '\\': value += '\\'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            default: return fail(number, message_text(_("unknown escape '\\%1' in a quoted value"), {std::string(1, text[i])}), line_);
        }
    }
    return fail(number, message_text(_("quoted value without its closing quote")), line_);
}

}  // namespace

const IniEntry* IniGroup::find(std::string_view key) const {
    const auto found = key_index.find(lower_letters(key));
    // The index ignores case but the lookup does not: a file's "Index" is not found as "index",
    // although the two could not stand together in a group.
    if (found == key_index.end() || entries[found->second].key != key) return nullptr;
    return &entries[found->second];
}

bool is_utf8(std::string_view text, size_t* bad_at) {
    for (size_t i = 0; i < text.size();) {
        // Runs of ASCII, the bulk of any of our files, 32 bytes at a time.
        if (i + 32 <= text.size()) {
            // Copied because the text may lie at any address. A single byte with its top bit set
            // fails the test; one sequence is then decoded below and the block test is tried again
            // after it.
            uint64_t words[4];
            std::memcpy(words, text.data() + i, 32);
            if (!((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull)) {
                i += 32;
                continue;
            }
        }
        const size_t length = utf8_sequence_length(text, i);
        if (!length) {
            if (bad_at) *bad_at = i;
            return false;
        }
        i += length;
    }
    return true;
}

bool parse_ini(std::string_view text, const std::string& file, IniDocument& document, std::string& error,
               const IniChecks& checks) {
    IniDocument read;
    read.file = file;
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    LineParser parser(file, read, error, checks);
    int number = 1;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (!parser.line(number, text.substr(0, end))) return false;
        // Leaves after a last line without a line break. Where the text ends with one, the loop
        // condition stops it and no empty extra line is parsed.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        ++number;
    }
    document = std::move(read);
    return true;
}

std::string ini_place(const IniDocument& document, const IniGroup& group, const IniEntry* key) {
    // Without a key the place is the line of the group's header.
    std::string out = document.file + ":" + std::to_string(key ? key->line : group.line) + ": [" + group.name + "]";
    if (key) out += " " + key->key;
    return out;
}

std::string ini_value(std::string_view value) {
    // Plain values are those the reader takes back unchanged without quotes. The test is stricter
    // than comment_start: "a;b" gets quotes although its sign follows no blank. A backslash alone
    // needs none, since escapes count only inside quotes.
    const bool plain =
        trimmed(value).size() == value.size() && (value.empty() || value.front() != '"') &&
        std::none_of(value.begin(), value.end(),
                     [](char c) { return c == ';' || c == '#' || static_cast<unsigned char>(c) < 0x20; });
    if (plain) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            // These escapes mirror the ones LineParser::quoted accepts; one added here must be
            // added there, or the reader refuses the value.
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}
