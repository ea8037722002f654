#include "hostside/formats/job_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "hostside/formats/hex_groups.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/ini_text.h"
#include "hostside/formats/input_file.h"
#include "hostside/formats/message_text.h"
#include "hostside/formats/output_file.h"

namespace {

constexpr const char* kFormatName = "vaxo-workbench-job";
constexpr const char* kFormatVersion = "1";
constexpr size_t kHexGroup = 2;  // bytes between blanks in the image hex
constexpr const char* kControllersPrefix = "controllers/";
constexpr const char* kElementsPrefix = "elements/";
// The keys of [job], of each element and of [end].
const std::initializer_list<const char*> kHeadKeys = {"format", "version", "elements"};
const std::initializer_list<const char*> kElementKeys = {"name", "image"};
const std::initializer_list<const char*> kEndKeys = {"complete"};

// Hexadecimal digits in pairs, blanks and tabs anywhere between the pairs or
// their digits. The writer's own layout is decoded many bytes at a time;
// anything else, character by character.
bool from_hex(std::string_view text, std::vector<uint8_t>& bytes) {
    if (decode_hex_groups(text, bytes)) return true;
    bytes.clear();
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\t') continue;
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    return high < 0;
}

bool starts_with(std::string_view text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Checks that `group` holds exactly `keys` (each once: the parser refuses
// repeats) and nothing else.
bool known_key(const IniDocument& document, const IniGroup& group, const IniEntry& entry,
               std::initializer_list<const char*> keys, std::string& error) {
    for (const char* key : keys)
        if (entry.key == key) return true;
    error = message_text(_("%1: unknown key"), {ini_place(document, group, &entry)});
    return false;
}

bool exact_keys(const IniDocument& document, const IniGroup& group, std::initializer_list<const char*> keys,
                std::string& error) {
    for (const IniEntry& entry : group.entries)
        if (!known_key(document, group, entry, keys, error)) return false;
    for (const char* key : keys) {
        if (!group.find(key)) {
            error = message_text(_("%1: no %2"), {ini_place(document, group), key});
            return false;
        }
    }
    return true;
}

bool read_count(const std::string& text, size_t& count) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = std::stoul(text);
    return std::to_string(count) == text;  // no leading zeros: the writer writes none
}

bool read_element(const IniDocument& document, const IniGroup& group, JobElement& element, std::string& error) {
    if (!exact_keys(document, group, kElementKeys, error)) return false;
    element.name = group.find("name")->value;
    const IniEntry& image = *group.find("image");
    std::vector<uint8_t> bytes;
    if (!from_hex(image.value, bytes)) {
        error = message_text(_("%1: image is not hexadecimal"), {ini_place(document, group, &image)});
        return false;
    }
    const std::string problem = check_image_size(bytes);
    if (!problem.empty()) {
        error = message_text(_("%1: image is not a saved image: %2"), {ini_place(document, group, &image), problem});
        return false;
    }
    element.image = std::move(bytes);
    return true;
}

// The groups between [job] and [end]: controllers first, then elements
// 1..count in order, nothing else.
bool read_body(const IniDocument& document, size_t count, Job& job, std::string& error) {
    const std::vector<IniGroup>& groups = document.groups;
    std::vector<const IniGroup*> controllers;
    size_t at = 1;
    for (; at + 1 < groups.size() && starts_with(groups[at].name, kControllersPrefix); ++at)
        controllers.push_back(&groups[at]);
    job.elements.reserve(groups.size() - at);
    for (; at + 1 < groups.size(); ++at) {
        const IniGroup& group = groups[at];
        const std::string expected = kElementsPrefix + std::to_string(job.elements.size() + 1);
        if (group.name != expected) {
            error = starts_with(group.name, kControllersPrefix)
                        ? message_text(_("%1: expected [%2] here (controllers come before the elements)"),
                                       {ini_place(document, group), expected})
                        : message_text(_("%1: expected [%2] here"), {ini_place(document, group), expected});
            return false;
        }
        JobElement element;
        if (!read_element(document, group, element, error)) return false;
        job.elements.push_back(std::move(element));
    }
    if (job.elements.size() != count) {
        error = message_text(_("%1: promises %2 elements, the file holds %3"),
                             {ini_place(document, groups[0], groups[0].find("elements")), std::to_string(count),
                              std::to_string(job.elements.size())});
        return false;
    }
    if (controllers.empty()) {
        job.controllers = builtin_controllers();
        return true;
    }
    return read_controllers(document, controllers, std::strlen(kControllersPrefix), job.controllers, error);
}

bool not_a_job(const std::string& path, std::string& error) {
    error = message_text(_("%1: not a workbench job (it does not start with [job] format=%2)"), {path, kFormatName});
    return false;
}

// The [job] group: format, version and the count of elements.
bool read_head(const IniDocument& document, const IniGroup& head, size_t& count, std::string& error) {
    if (head.name != "job" || !head.find("format") || head.find("format")->value != kFormatName)
        return not_a_job(document.file, error);
    if (!exact_keys(document, head, kHeadKeys, error)) return false;
    if (head.find("version")->value != kFormatVersion) {
        error = message_text(_("%1: job format version '%2' is not supported (this workbench reads version 1)"),
                             {ini_place(document, head, head.find("version")), head.find("version")->value});
        return false;
    }
    if (!read_count(head.find("elements")->value, count)) {
        error = message_text(_("%1: '%2' is not a count"),
                             {ini_place(document, head, head.find("elements")), head.find("elements")->value});
        return false;
    }
    return true;
}

// What is judged of an entry as soon as it is read: its key, and a
// controller's value.
bool check_entry(const IniDocument& document, const IniGroup& group, const IniEntry& entry, std::string& error) {
    if (&group == &document.groups.front()) return known_key(document, group, entry, kHeadKeys, error);
    if (starts_with(group.name, kControllersPrefix)) return check_controller_entry(document, group, entry, error);
    if (starts_with(group.name, kElementsPrefix)) return known_key(document, group, entry, kElementKeys, error);
    if (group.name == "end") return known_key(document, group, entry, kEndKeys, error);
    return true;
}

// What is judged of a group as soon as the next one starts, so that a
// mistake stops the reading there: the head, and each controller and element
// on its own. Their order, the count and the images are judged after.
bool check_closed_group(const IniDocument& document, const IniGroup& group, std::string& error) {
    if (&group == &document.groups.front()) {
        size_t count = 0;
        return read_head(document, group, count, error);
    }
    if (starts_with(group.name, kControllersPrefix))
        return check_controller_group(document, group, std::strlen(kControllersPrefix), error);
    if (starts_with(group.name, kElementsPrefix)) return exact_keys(document, group, kElementKeys, error);
    return true;
}

bool incomplete(const std::string& path, std::string& error) {
    error = message_text(_("%1: the job is incomplete (cut short?): it does not end with [end] complete=yes"), {path});
    return false;
}

// A name as the writer writes it (ini_value): plain, or quoted with its
// escapes and nothing after the closing quote. False for anything the
// general reader would have to judge.
bool read_written_name(std::string_view text, std::string& name) {
    bool comment_sign = false;
    unsigned char any = 0;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
        comment_sign |= c == ';' || c == '#';
        any |= static_cast<unsigned char>(c);
    }
    if (any >= 0x80 && !is_utf8(text)) return false;
    if (text.empty() || text.front() != '"') {
        if (comment_sign || (!text.empty() && (text.front() == ' ' || text.back() == ' '))) return false;
        name.assign(text);
        return true;
    }
    name.clear();
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return i + 1 == text.size();
        if (c == '\\') {
            if (++i == text.size()) return false;
            switch (text[i]) {
                case '"': c = '"'; break;
                case '\\': c = '\\'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                default: return false;
            }
        }
        name += c;
    }
    return false;
}

// The first byte from `at` on that a plain name cannot hold (a control
// character such as the line break, a byte of 0x80 and above, a comment sign),
// or null when there is none before `limit`. `end` is where the text ends: it
// is looked at sixteen bytes at a time while that many are left.
const char* plain_name_end(const char* at, const char* limit, const char* end) {
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(' '), semicolon = _mm_set1_epi8(';'), hash = _mm_set1_epi8('#');
    for (; at < limit && end - at >= 16; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Signed: a byte of 0x80 and above is below the blank too.
        const __m128i stops = _mm_or_si128(_mm_cmplt_epi8(v, space),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, hash)));
        if (const int found = _mm_movemask_epi8(stops)) {
            const char* const stop = at + __builtin_ctz(static_cast<unsigned>(found));
            return stop < limit ? stop : nullptr;
        }
    }
#endif
    for (; at < limit && at < end; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c >= 0x80 || c == ';' || c == '#') return at;
    }
    return nullptr;
}

// The rest of a line that starts at `at` with `key` and '=', up to its line
// break; false when the line is not that or is too long for the reader. An
// image's line is looked at first where a full-size image's ends: a wrong
// guess is caught by the hex, which takes no line break.
template <size_t kKeySize>
bool written_value(std::string_view text, size_t& at, const char (&key)[kKeySize], std::string_view& value,
                   size_t expected_size = 0) {
    constexpr size_t kPrefix = kKeySize;  // the key and its '='
    if (text.size() - at < kPrefix || std::memcmp(text.data() + at, key, kPrefix - 1) != 0 ||
        text[at + kPrefix - 1] != '=')
        return false;
    const size_t guess = at + kPrefix + expected_size;
    const size_t end = expected_size && guess < text.size() && text[guess] == '\n' ? guess : text.find('\n', at);
    if (end == std::string_view::npos || end - at > kIniMaxLine) return false;
    value = text.substr(at + kPrefix, end - at - kPrefix);
    at = end + 1;
    return true;
}

// The line "[elements/N]" that must come at `at`, for the `number`th element.
bool written_element_header(std::string_view text, size_t& at, size_t number) {
    static constexpr char kOpen[] = "[elements/";
    constexpr size_t kOpenSize = sizeof kOpen - 1;
    if (text.size() - at < kOpenSize + 3 || std::memcmp(text.data() + at, kOpen, kOpenSize) != 0) return false;
    const char* const digits = text.data() + at + kOpenSize;
    size_t read = 0;
    const auto [digits_end, problem] = std::from_chars(digits, text.data() + text.size(), read);
    if (problem != std::errc() || read != number || *digits == '0' ||
        text.data() + text.size() - digits_end < 2 || digits_end[0] != ']' || digits_end[1] != '\n')
        return false;
    at = static_cast<size_t>(digits_end + 2 - text.data());
    return true;
}

// A job exactly as job_text writes it, its element groups read straight from
// the bytes: a job is mostly elements, and the general reader's lines, groups
// and keys cost many times the reading of the file. The head and the
// controllers go through the general reader. False, with `job` untouched,
// whenever the text departs from the writer's layout in any way: the general
// reader then reads the whole file, so the result or the error is always its.
//
// It can be given the text as the file is read, and then reads each element
// that lies wholly in what has come, so that its bytes are decoded while the
// processor's cache still holds them.
class WrittenJobReader {
public:
    // `size`: the whole text's size as far as it is known, for the room of
    // the images (too little room makes the reading fail, not go wrong).
    WrittenJobReader(const std::string& path, size_t size) : path_(path), size_(size) {}

    // A piece of the text: the bytes the last call did not read, then those
    // that came after them. How many of `piece` it has read (those of the
    // elements that lie in it whole); the rest is for the next piece.
    size_t take(std::string_view piece) {
        at_ = 0;
        if (state_ == State::prefix)
            state_ = piece.find(kFirstElement) != std::string_view::npos && read_prefix(piece) ? State::elements
                                                                                              : State::failed;
        // An element that starts this far from the end of the piece lies in
        // it whole if it is the writer's: each of its lines is within the
        // reader's limit. Elements closer to the end wait for more.
        constexpr size_t kLongestElement = 32 + 2 * (kIniMaxLine + 1);
        if (state_ == State::elements && piece.size() > kLongestElement &&
            !read_elements(piece, piece.size() - kLongestElement))
            state_ = State::failed;
        return state_ == State::failed ? 0 : at_;
    }
    bool failed() const { return state_ == State::failed; }

    // The head and the controllers of `text`, up to the line [elements/1].
    bool read_head_and_controllers(std::string_view text) {
        // Without the checks as it reads: they stop the general reader at a
        // mistake's line, and here every group is judged whole below.
        at_ = text.find(kFirstElement) + 1;
        IniDocument document;
        if (!parse_ini(text.substr(0, at_), path_, document, error_)) return false;
        const std::vector<IniGroup>& groups = document.groups;
        if (groups.empty() || !read_head(document, groups[0], count_, error_)) return false;
        std::vector<const IniGroup*> controllers;
        for (size_t i = 1; i < groups.size(); ++i) {
            if (!starts_with(groups[i].name, kControllersPrefix)) return false;
            controllers.push_back(&groups[i]);
        }
        if (controllers.empty()) {
            read_.controllers = builtin_controllers();
            return true;
        }
        return read_controllers(document, controllers, std::strlen(kControllersPrefix), read_.controllers, error_);
    }

    // The rest of the text, or the whole of it.
    bool finish(std::string_view text, Job& job) {
        if (text.size() < kEnd.size() || text.substr(text.size() - kEnd.size()) != kEnd) return false;
        const size_t end = text.size() - kEnd.size() + 1;  // where [end] starts
        at_ = 0;
        if (state_ == State::prefix) {
            if (text.find(kFirstElement) == std::string_view::npos) return false;
            state_ = read_prefix(text) ? State::elements : State::failed;
        }
        if (state_ != State::elements || at_ > end || !read_elements(text, end) || at_ != end ||
            read_.elements.size() != count_)
            return false;
        job = std::move(read_);
        return true;
    }

private:
    static constexpr std::string_view kFirstElement = "\n[elements/1]\n", kEnd = "\n[end]\ncomplete=yes\n";

    // [job] and the controllers, up to [elements/1], and room for the
    // elements and their images.
    bool read_prefix(std::string_view text) {
        if (!read_head_and_controllers(text)) return false;
        // An element takes some 30 bytes at the least: a count the file
        // cannot hold reserves no more than it could.
        const size_t rest = size_ > at_ ? size_ - at_ : 0;
        read_.elements.reserve(std::min(count_, rest / 16 + 1));
        // The images go into one block, decoded as they are met. Each byte
        // takes at least two characters, so half the elements' text is room
        // for all; the few bytes over let the last image be decoded whole
        // registers at a time too.
        room_ = std::min(count_ * kImageSize, rest / 2) + 64;
        block_.reset(new uint8_t[room_]);
        return true;
    }

    // The elements that start before `until`.
    bool read_elements(std::string_view text, size_t until) {
        while (at_ < until) {
            if (!read_plain_element(text) && !read_any_element(text)) return false;
            header_.advance();
        }
        return true;
    }

    // An element as the writer writes it for a name that needs no quotes and
    // is ASCII, read in one go from its header to its image's end. False,
    // with nothing read, for any other element, which read_any_element reads:
    // most names are plain, and reading them this way costs a fraction.
    bool read_plain_element(std::string_view text) {
        const char* const end = text.data() + text.size();
        const char* const header = text.data() + at_;
        if (static_cast<size_t>(end - header) < header_.size() || !header_.starts(header)) return false;
        // The name's line is "name=" and the name, within the reader's limit.
        const char* const name = header + header_.size();
        const char* const name_end = plain_name_end(name, std::min(end, name + (kIniMaxLine - 5) + 1), end);
        if (!name_end || *name_end != '\n') return false;
        const size_t name_size = static_cast<size_t>(name_end - name);
        if (name_size && (name[0] == '"' || name[0] == ' ' || name_end[-1] == ' ')) return false;
        size_t at = static_cast<size_t>(name_end + 1 - text.data());
        std::string_view image;
        if (!written_value(text, at, "image", image, hex_groups_length(kImageSize))) return false;
        uint8_t* const bytes = block_.get() + used_;
        const size_t size = decode_hex_groups(image, bytes, room_ - used_);
        if (size == kNotHexGroups || !image_size_fits(bytes, size)) return false;
        read_.elements.push_back({std::string(name, name_size), JobImage(block_, bytes, size)});
        used_ += size;
        at_ = at;
        return true;
    }

    // Any element in the writer's layout.
    bool read_any_element(std::string_view text) {
        std::string_view name, image;
        if (!written_element_header(text, at_, read_.elements.size() + 1) || !written_value(text, at_, "name", name))
            return false;
        JobElement& element = read_.elements.emplace_back();
        if (!read_written_name(name, element.name)) return false;
        const size_t image_at = at_;
        if (!written_value(text, at_, "image", image, hex_groups_length(kImageSize))) return false;
        uint8_t* const bytes = block_.get() + used_;
        size_t size = decode_hex_groups(image, bytes, room_ - used_);
        if (size == kNotHexGroups) {
            at_ = image_at;  // a shorter line after all, or no hex
            if (!written_value(text, at_, "image", image)) return false;
            size = decode_hex_groups(image, bytes, room_ - used_);
        }
        if (size == kNotHexGroups || !image_size_fits(bytes, size)) return false;
        element.image = JobImage(block_, bytes, size);
        used_ += size;
        return true;
    }

    // The line "[elements/N]" and the key "name=" that come next, N counted
    // up in place.
    class ElementHeader {
    public:
        size_t size() const { return text_.size(); }
        // Whether the text at `at`, which has this header's size at least, starts with it.
        bool starts(const char* at) const { return std::memcmp(at, text_.data(), text_.size()) == 0; }
        void advance() {
            size_t digit = text_.size() - kAfter.size() - 1;
            for (; text_[digit] == '9'; --digit) {
                text_[digit] = '0';
                if (digit == kBefore.size()) {
                    text_.insert(digit, 1, '1');
                    return;
                }
            }
            ++text_[digit];
        }

    private:
        static constexpr std::string_view kBefore = "[elements/", kAfter = "]\nname=";
        std::string text_ = std::string(kBefore) + "1" + std::string(kAfter);
    };

    enum class State { prefix, elements, failed };
    const std::string& path_;
    const size_t size_;
    State state_ = State::prefix;
    std::string error_;  // only whether there is one counts: the general reader words it
    size_t count_ = 0, at_ = 0, room_ = 0, used_ = 0;
    std::shared_ptr<uint8_t[]> block_;
    ElementHeader header_;
    Job read_;
};

// Beginning, form and end of any job text, judged before either reader.
bool refuse_outright(std::string_view text, const std::string& path, std::string& error) {
    if (text.empty()) {
        error = message_text(_("%1: an empty file, not a workbench job"), {path});
        return true;
    }
    if (!starts_with(text, "[job]\n") && !starts_with(text, "[job]\r\n")) {
        error = message_text(_("%1: not a workbench job (it does not start with [job] format=%2)"), {path, kFormatName});
        return true;
    }
    // Whatever the writer writes ends with a line break: a file without one
    // was cut short, and its last line would only give a misleading error.
    if (text.back() != '\n') return !incomplete(path, error);
    return false;
}

bool parse_with_general_reader(std::string_view text, const std::string& path, Job& job, std::string& error) {
    IniDocument document;
    IniChecks checks;
    checks.entry = check_entry;
    checks.group = check_closed_group;
    if (!parse_ini(text, path, document, error, checks)) return false;
    const std::vector<IniGroup>& groups = document.groups;
    size_t count = 0;
    if (groups.empty() || !read_head(document, groups[0], count, error)) {
        if (groups.empty()) not_a_job(path, error);
        return false;
    }
    for (size_t i = 1; i < groups.size(); ++i) {
        if (groups[i].name != "end") continue;
        if (i + 1 < groups.size()) {
            error = message_text(_("%1: a group after [end] (line %2), which must be last"),
                                 {ini_place(document, groups[i + 1]), std::to_string(groups[i].line)});
            return false;
        }
    }
    if (groups.size() < 2 || groups.back().name != "end") return incomplete(path, error);
    if (!exact_keys(document, groups.back(), kEndKeys, error)) return false;
    if (groups.back().find("complete")->value != "yes") return incomplete(path, error);
    Job read;
    if (!read_body(document, count, read, error)) return false;
    job = std::move(read);
    return true;
}

}  // namespace

JobImage::JobImage(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    const auto owned = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    data_ = owned->data();
    size_ = owned->size();
    owner_ = owned;
}

bool operator==(const JobImage& a, const JobImage& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

namespace {

constexpr std::string_view kEndText = "[end]\ncomplete=yes\n";

// [job] and the controllers, as written.
std::string head_text(const Job& job) {
    return "[job]\nformat=" + std::string(kFormatName) + "\nversion=" + kFormatVersion +
           "\nelements=" + std::to_string(job.elements.size()) + "\n" +
           controller_groups_text(job.controllers, kControllersPrefix);
}

// How many bytes the element's group takes, its name as written being `name`.
// The writer writes each group into exactly this room.
size_t element_text_size(size_t number, std::string_view name, const JobImage& image) {
    return std::strlen("[]\nname=\nimage=\n") + std::strlen(kElementsPrefix) + std::to_string(number).size() +
           name.size() + hex_groups_length(image.size());
}

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A job's text made a piece at a time: the head and the controllers, each
// element, the end. Each part goes straight into the caller's buffer, whole.
class JobTextWriter {
public:
    explicit JobTextWriter(const Job& job) : job_(job), head_(head_text(job)), next_size_(head_.size()) {}

    bool done() const { return part_ == Part::none; }
    // What the next part takes: room for less makes write() write nothing.
    size_t next_size() const { return next_size_; }

    // Writes whole parts into `out` while they fit in `room` bytes; how many
    // bytes it wrote.
    size_t write(char* const out, size_t room) {
        char* at = out;
        for (; !done() && next_size_ <= room - (at - out); prepare_next()) {
            if (part_ == Part::head || part_ == Part::end) {
                at = put(at, part_ == Part::head ? std::string_view(head_) : kEndText);
                continue;
            }
            prefetch_image(next_ + kPrefetchAhead);
            at = put(at, "[");
            at = put(at, kElementsPrefix);
            at = std::to_chars(at, at + 20, next_ + 1).ptr;
            at = put(at, "]\nname=");
            at = put(at, name_);
            at = put(at, "\nimage=");
            const JobImage& image = job_.elements[next_].image;
            encode_hex_groups(image.data(), image.size(), at);
            at += hex_groups_length(image.size());
            *at++ = '\n';
            ++next_;
        }
        return static_cast<size_t>(at - out);
    }

private:
    enum class Part { head, element, end, none };

    // Moves on to the part after the one just written.
    void prepare_next() {
        part_ = next_ < job_.elements.size() ? Part::element : part_ == Part::end ? Part::none : Part::end;
        if (part_ == Part::element) {
            name_ = ini_value(job_.elements[next_].name);
            next_size_ = element_text_size(next_ + 1, name_, job_.elements[next_].image);
        }
        if (part_ == Part::end) next_size_ = kEndText.size();
    }

    // The images lie wherever they were made, each its own allocation, so
    // the processor cannot guess where the next one is: asked for a few
    // elements ahead, they are in the cache by the time they are encoded.
    static constexpr size_t kPrefetchAhead = 8;
    void prefetch_image(size_t at) const {
        if (at >= job_.elements.size()) return;
        const JobImage& image = job_.elements[at].image;
        for (size_t line = 0; line < image.size(); line += 64) __builtin_prefetch(image.data() + line);
    }

    const Job& job_;
    const std::string head_;
    size_t next_size_;
    Part part_ = Part::head;
    size_t next_ = 0;   // the element to write next
    std::string name_;  // its name as written
};

}  // namespace

std::string job_text(const Job& job) {
    // Made in place: a job of many elements is megabytes, grown step by step
    // it would be copied over and over. The size is the writer's own count.
    std::string out(job_text_size(job), '\0');
    JobTextWriter writer(job);
    out.resize(writer.write(&out[0], out.size()));
    return out;
}

size_t job_text_size(const Job& job) {
    size_t size = head_text(job).size() + kEndText.size();
    for (size_t i = 0; i < job.elements.size(); ++i)
        size += element_text_size(i + 1, ini_value(job.elements[i].name), job.elements[i].image);
    return size;
}

bool job_text_reads_back(const Job& job, const std::string& path, std::string& error) {
    // Where the fast reader would take every line of the text, the general
    // reader takes it too (they read alike); each element is judged here
    // as that reader judges it, without the text being made.
    const auto element_reads = [](const JobElement& element) {
        const std::string name = ini_value(element.name);
        std::string read;
        return std::strlen("name=") + name.size() <= kIniMaxLine && read_written_name(name, read) &&
               std::strlen("image=") + hex_groups_length(element.image.size()) <= kIniMaxLine &&
               image_size_fits(element.image.data(), element.image.size());
    };
    const std::string head = head_text(job) + "[elements/1]\n";
    if (!job.elements.empty() && WrittenJobReader(path, head.size()).read_head_and_controllers(head) &&
        std::all_of(job.elements.begin(), job.elements.end(), element_reads))
        return true;
    // Anything else is read back from the text, for the reader's own words.
    Job read_back;
    return parse_job(job_text(job), path, read_back, error);
}

bool parse_job(std::string_view text, const std::string& path, Job& job, std::string& error, JobReader reader) {
    if (refuse_outright(text, path, error)) return false;
    if (reader == JobReader::fastest && WrittenJobReader(path, text.size()).finish(text, job)) return true;
    return parse_with_general_reader(text, path, job, error);
}

bool load_job(const std::string& path, Job& job, std::string& error) {
    // The file is read a piece at a time into a buffer the processor's
    // cache keeps, and each piece's elements read from it at once: a job of
    // thousands of elements is megabytes, and read in one go its bytes are
    // out of the cache before they are decoded. Where that fails in any way
    // the whole file is read, as any other, and the result or the message is
    // that reading's.
    constexpr size_t kPiece = 256 << 10;
    {
        FilePieces pieces(path, kJobFileLimit, kPiece);
        WrittenJobReader fast(path, pieces.size());
        std::string_view held;
        bool at_end = false;
        for (size_t keep = 0, piece = 0; pieces.next(keep, held, at_end); ++piece) {
            if (piece == 0 && !starts_with(held, "[job]\n")) break;
            if (at_end) {
                if (fast.finish(held, job)) return true;
                break;
            }
            keep = held.size() - fast.take(held);
            if (fast.failed()) break;
        }
    }
    FileBytes text;
    return read_regular_file(path, kJobFileLimit, wxTRANSLATE("a job"), text, error) && parse_job(text.view(), path, job, error);
}

bool save_job(const std::string& path, const Job& job, std::string& error) {
    // Made and written a piece at a time through one buffer, each while the
    // cache holds it: the whole text of a big job is tens of megabytes of
    // fresh memory. Every piece but the last is exactly kPiece bytes, so
    // each write fills whole pages of the file; what the text made past a
    // piece's end opens the next one.
    constexpr size_t kPiece = 256 << 10;
    JobTextWriter writer(job);
    std::vector<char> buffer(kPiece + 2 * kIniMaxLine);
    size_t made = 0, given = 0;
    return write_file_atomic(
        path,
        [&] {
            made -= given;
            std::memmove(buffer.data(), buffer.data() + given, made);
            while (made < kPiece && !writer.done()) {
                // A part bigger than the room left (a name of megabytes) gets the room it needs.
                if (writer.next_size() > buffer.size() - made) buffer.resize(made + writer.next_size());
                made += writer.write(buffer.data() + made, buffer.size() - made);
            }
            given = std::min(made, kPiece);
            return std::string_view(buffer.data(), given);
        },
        error);
}
