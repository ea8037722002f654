#include "plugin/record/save_image.h"

#include "plugin/record/image_codecs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "plugin/record/big_endian.h"

namespace {

// The record's persisted part has the image's layout, so both directions are
// one copy and a byte swap of the multi-byte words in place. The words are
// those of the field table, version and length first.
template <uint8_t Width>
constexpr size_t word_count() {
    size_t n = 0;
    for (const ImageField& f : kImageFields)
        if (!f.is_text && f.width == Width) n += f.count;
    return n;
}

template <uint8_t Width>
constexpr std::array<uint16_t, word_count<Width>()> word_offsets() {
    std::array<uint16_t, word_count<Width>()> at{};
    size_t n = 0;
    for (const ImageField& f : kImageFields)
        if (!f.is_text && f.width == Width)
            for (int i = 0; i < f.count; ++i) at[n++] = static_cast<uint16_t>(f.offset + i * Width);
    return at;
}

// The fields a load may have to give a default: those older versions lack, and
// the texts, which a short input may end before.
constexpr bool may_default(const ImageField& f) { return f.since > 1 || f.is_text; }

constexpr size_t defaultable_count() {
    size_t n = 0;
    for (const ImageField& f : kImageFields) n += may_default(f);
    return n;
}

constexpr std::array<ImageField, defaultable_count()> defaultable_fields() {
    std::array<ImageField, defaultable_count()> out{};
    size_t n = 0;
    for (const ImageField& f : kImageFields)
        if (may_default(f)) out[n++] = f;
    return out;
}

constexpr auto kDefaultableFields = defaultable_fields();
constexpr auto kWords16 = word_offsets<2>();
constexpr auto kWords32 = word_offsets<4>();
static_assert(kWords16[0] == 0 && kWords16[1] == 2, "version and length lead the table");
constexpr uint16_t kReservedBytes[] = {42, 43, 61, 268, 471};

static_assert(offsetof(InstanceData, serial_text1) + kSerialTextMax == 268);
static_assert(offsetof(InstanceData, serial_text2) + kSerialTextMax == 471);

// The C library's copy, picked for the processor when the library is loaded,
// moves these few hundred bytes several times faster than the copy the
// compiler would inline for a size it knows; so the size is hidden from it.
void copy_bytes(void* to, const void* from, size_t size) {
    asm("" : "+r"(size));
    std::memmove(to, from, size);
}

// Every word but version and length swapped in place between native and
// big-endian order, the same in both directions. Neighbouring words of one
// width are swapped together, eight or four bytes at a time; the plan comes
// from the field table when compiling.
struct Swap {
    uint16_t at;
    uint8_t bytes;  // 2, 4 or 8
    uint8_t width;  // of each word in them: 2 or 4
};

constexpr size_t kSwappedWords = std::size(kWords16) - 2 + std::size(kWords32);

// The words in image order, each with its width.
constexpr std::array<Swap, kSwappedWords> swapped_words() {
    std::array<Swap, kSwappedWords> words{};
    size_t n = 0;
    for (size_t i = 2; i < std::size(kWords16); ++i) words[n++] = {kWords16[i], 2, 2};
    for (uint16_t at : kWords32) words[n++] = {at, 4, 4};
    for (size_t i = 1; i < n; ++i)  // sorted by offset
        for (size_t j = i; j > 0 && words[j - 1].at > words[j].at; --j) {
            const Swap earlier = words[j];
            words[j] = words[j - 1];
            words[j - 1] = earlier;
        }
    return words;
}

// Whether words [i, i + count) follow one another without a gap, all of one width.
constexpr bool run_of(const std::array<Swap, kSwappedWords>& words, size_t i, size_t count) {
    if (i + count > words.size()) return false;
    for (size_t k = 1; k < count; ++k)
        if (words[i + k].width != words[i].width || words[i + k].at != words[i].at + k * words[i].width) return false;
    return true;
}

constexpr size_t swap_count() {
    const auto words = swapped_words();
    size_t n = 0;
    for (size_t i = 0; i < words.size(); ++n) {
        const size_t width = words[i].width;
        i += run_of(words, i, 8 / width) ? 8 / width : run_of(words, i, 4 / width) ? 4 / width : 1;
    }
    return n;
}

constexpr std::array<Swap, swap_count()> swap_plan() {
    const auto words = swapped_words();
    std::array<Swap, swap_count()> plan{};
    size_t n = 0;
    for (size_t i = 0; i < words.size();) {
        const size_t width = words[i].width;
        const size_t take = run_of(words, i, 8 / width) ? 8 / width : run_of(words, i, 4 / width) ? 4 / width : 1;
        plan[n++] = {words[i].at, static_cast<uint8_t>(take * width), static_cast<uint8_t>(width)};
        i += take;
    }
    return plan;
}

constexpr auto kSwapPlan = swap_plan();

template <typename Word>
Word swapped(Word x, uint8_t width) {
    if (width == sizeof(Word)) {
        if constexpr (sizeof(Word) == 8) return __builtin_bswap64(x);
        else if constexpr (sizeof(Word) == 4) return __builtin_bswap32(x);
        else return __builtin_bswap16(x);
    }
    if constexpr (sizeof(Word) > 2) {
        if (width == 4) {  // two 32-bit words in eight bytes
            const uint64_t all = __builtin_bswap64(x);
            return static_cast<Word>(all >> 32 | all << 32);
        }
        constexpr Word kLow = static_cast<Word>(0x00FF00FF00FF00FFull);  // 16-bit words
        return static_cast<Word>((x >> 8 & kLow) | (x & kLow) << 8);
    }
    return x;
}

template <typename Word>
void swap_at(uint8_t* to, const uint8_t* from, const Swap& s) {
    Word x;
    std::memcpy(&x, from + s.at, sizeof x);
    x = swapped(x, s.width);
    std::memcpy(to + s.at, &x, sizeof x);
}

template <size_t... I>
void apply_swaps(uint8_t* to, const uint8_t* from, std::index_sequence<I...>) {
    const auto one = [to, from](const Swap& s) {
        if (s.bytes == 8) swap_at<uint64_t>(to, from, s);
        else if (s.bytes == 4) swap_at<uint32_t>(to, from, s);
        else swap_at<uint16_t>(to, from, s);
    };
    (one(kSwapPlan[I]), ...);
}

// `to` holds a copy of `from`, or is `from`: the words are read from `from`,
// which a copy has not just written to (reading what was just stored stalls).
void swap_words(uint8_t* to, const uint8_t* from) {
    apply_swaps(to, from, std::make_index_sequence<kSwapPlan.size()>());
}

// A text ends at its first NUL or after 200 characters; everything behind it
// in its 200 bytes becomes NUL.
void clear_behind_text(uint8_t* text) {
    const size_t n = strnlen(reinterpret_cast<const char*>(text), kSerialTextMax);
    std::memset(text + n, 0, kSerialTextMax - n);
}

void set_default_text(uint8_t* text) {
    std::memcpy(text, kMissingText, sizeof kMissingText);
    std::memset(text + sizeof kMissingText, 0, kSerialTextMax - sizeof kMissingText);
}

}  // namespace

void save_image_plain(const InstanceData& record, uint8_t* image) {
    copy_bytes(image, &record, SAVE_IMAGE_SIZE);
    write_be16(image + 0, static_cast<uint16_t>(SAVE_FORMAT_VERSION));
    write_be16(image + 2, static_cast<uint16_t>(SAVE_IMAGE_SIZE));
    swap_words(image, reinterpret_cast<const uint8_t*>(&record));
    for (uint16_t at : kReservedBytes) image[at] = 0;
    for (const ImageField& f : kDefaultableFields)
        if (f.is_text) clear_behind_text(image + f.offset);
}

void load_image_plain(InstanceData& record, const uint8_t* image, uint32_t length) {
    // Straight into the record, zero past the input: nothing from an earlier
    // image can reach it however short this one is.
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    const uint32_t present = image ? std::min(length, SAVE_IMAGE_SIZE) : 0;
    if (present) copy_bytes(bytes, image, present);
    if (present < SAVE_IMAGE_SIZE) std::memset(bytes + present, 0, SAVE_IMAGE_SIZE - present);
    const bool whole = present == SAVE_IMAGE_SIZE;
    swap_words(bytes, whole ? image : bytes);
    record.version = static_cast<int16_t>(read_be16(whole ? image : bytes));
    record.length = read_be16((whole ? image : bytes) + 2);
    for (uint16_t at : kReservedBytes) bytes[at] = 0;

    // Signed: every version below 2, negative ones included, loads like 1, and
    // every version above 7 like 7. A field the version lacks takes its default;
    // so does a text that a short input ends before. The bytes of other fields
    // cut by the end are already zero, and so is a text's field there.
    const int version = record.version;
    for (const ImageField& f : kDefaultableFields) {
        uint8_t* field = bytes + f.offset;
        const bool held = version >= f.since && (!f.is_text || f.offset < present);
        if (!f.is_text) {
            if (!held) std::memset(field, 0, f.width * f.count);
        } else if (held) {
            clear_behind_text(field);
        } else if (f.offset >= present) {
            std::memcpy(field, kMissingText, sizeof kMissingText);
        } else {
            set_default_text(field);
        }
    }
}
