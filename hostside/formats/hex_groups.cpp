#include "hostside/formats/hex_groups.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VAXO_HEX_GROUPS_AVX2 1
#endif

namespace {

constexpr size_t kGroupBytes = kHexGroupBytes;
constexpr size_t kGroupChars = 2 * kGroupBytes + 1;  // their digits and the blank

// Each character's value as a hexadecimal digit, 0x10 and above for none.
struct HexValues {
    uint8_t value[256];
    constexpr HexValues() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                     : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0xFF;
    }
};
constexpr HexValues kHexValues;

#ifdef VAXO_HEX_GROUPS_AVX2
// Three groups ("hhhh hhhh hhhh ", 15 characters) per 128-bit lane, two lanes
// a step: 30 characters in, 12 bytes out. Returns the characters taken; what
// is left (fewer than 31 characters, or a step whose bytes would not fit) is
// the caller's, and so is any step that is not this layout (it returns there).
__attribute__((target("avx2"))) size_t decode_steps_avx2(const char* text, size_t size, uint8_t* out,
                                                        size_t out_size, bool& bad) {
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i below_zero = _mm256_set1_epi8('0' - 1), above_nine = _mm256_set1_epi8('9' + 1);
    const __m256i below_a = _mm256_set1_epi8('a' - 1), above_f = _mm256_set1_epi8('f' + 1);
    const __m256i case_bit = _mm256_set1_epi8(0x20), low_nibble = _mm256_set1_epi8(0x0F);
    const __m256i nine = _mm256_set1_epi8(9);
    // The twelve digits of a lane side by side, then each pair as high * 16 + low.
    const __m128i pick = _mm_setr_epi8(0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, -1, -1, -1, -1);
    const __m256i digits = _mm256_broadcastsi128_si256(pick);
    const __m256i weights = _mm256_set1_epi16(0x0110);  // bytes 16, 1
    constexpr uint32_t kBlanks = 0x4210u | 0x4210u << 16, kDigits = 0x3DEFu | 0x3DEFu << 16;
    size_t at = 0, to = 0;
    for (; at + 31 <= size && to + 14 <= out_size; at += 30, to += 12) {
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 15)), 1);
        const __m256i lower = _mm256_or_si256(v, case_bit);
        const __m256i is_digit =
            _mm256_and_si256(_mm256_cmpgt_epi8(v, below_zero), _mm256_cmpgt_epi8(above_nine, v));
        const __m256i is_letter =
            _mm256_and_si256(_mm256_cmpgt_epi8(lower, below_a), _mm256_cmpgt_epi8(above_f, lower));
        const uint32_t blanks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, blank)));
        const uint32_t hex = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(is_digit, is_letter)));
        if ((blanks & kBlanks) != kBlanks || (hex & kDigits) != kDigits) {
            bad = true;
            return at;
        }
        const __m256i nibbles =
            _mm256_add_epi8(_mm256_and_si256(v, low_nibble), _mm256_and_si256(is_letter, nine));
        const __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(nibbles, digits), weights);
        const __m256i packed = _mm256_packus_epi16(pairs, pairs);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + to), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + to + 6), _mm256_extracti128_si256(packed, 1));
    }
    return at;
}

// Where the digits of twelve groups lie, side by side.
struct Wide {
    static constexpr int kChars = 12 * kGroupChars;
    uint8_t pick[64] = {};
    constexpr Wide() {
        for (int i = 0, d = 0; i < kChars; ++i)
            if (i % kGroupChars != kGroupChars - 1) pick[d++] = static_cast<uint8_t>(i);
    }
};
constexpr Wide kWide;

// Each character's meaning for the table lookup below, by its low seven bits:
// a digit's value, 0x40 for the blank, 0x80 for anything else.
struct Meanings {
    uint8_t meaning[128];
    constexpr Meanings() : meaning() {
        for (int c = 0; c < 128; ++c)
            meaning[c] = c == ' ' ? 0x40 : kHexValues.value[c] < 16 ? kHexValues.value[c] : 0x80;
    }
};
constexpr Meanings kMeanings;

// What each of a step's 64 places must hold: 0 at a digit (with the mask
// 0xF0: a value below 16), 0x40 at a blank (mask 0xFF); the four places
// past the step are not looked at.
struct StepPattern {
    uint8_t expected[64] = {}, mask[64] = {};
    constexpr StepPattern() {
        for (int i = 0; i < Wide::kChars; ++i) {
            const bool blank = i % kGroupChars == kGroupChars - 1;
            expected[i] = blank ? 0x40 : 0;
            mask[i] = blank ? 0xFF : 0xF0;
        }
    }
};
constexpr StepPattern kStepPattern;

#define VAXO_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// Where two steps' 24 bytes lie among their words (the low byte of each),
// side by side.
struct PairPack {
    uint8_t index[64] = {};
    constexpr PairPack() {
        for (int i = 0; i < 24; ++i) index[i] = static_cast<uint8_t>(2 * i), index[24 + i] = static_cast<uint8_t>(64 + 2 * i);
    }
};
constexpr PairPack kPairPack;

// The registers every step of the decoding below uses.
struct StepRegisters {
    __m512i digits, low_table, high_table, expected, mask, high_bit, weights, pair_pack;
    VAXO_AVX512_TARGET StepRegisters()
        : digits(_mm512_loadu_si512(kWide.pick)),
          low_table(_mm512_loadu_si512(kMeanings.meaning)),
          high_table(_mm512_loadu_si512(kMeanings.meaning + 64)),
          expected(_mm512_loadu_si512(kStepPattern.expected)),
          mask(_mm512_loadu_si512(kStepPattern.mask)),
          high_bit(_mm512_set1_epi8(static_cast<char>(0x80))),
          weights(_mm512_set1_epi16(0x0110)),  // bytes 16, 1
          pair_pack(_mm512_loadu_si512(kPairPack.index)) {}
};

// Each character's meaning, a byte of 0x80 and above kept bad; false when
// one that `loaded` marks is not what this layout has there.
VAXO_AVX512_TARGET inline bool step_meaning(const StepRegisters& r, const char* text, uint64_t loaded,
                                            __m512i& meaning) {
    const __m512i v = _mm512_maskz_loadu_epi8(loaded, text);
    meaning = _mm512_ternarylogic_epi32(_mm512_permutex2var_epi8(r.low_table, v, r.high_table), v, r.high_bit, 0xF8);
    return !(_mm512_test_epi8_mask(_mm512_xor_si512(meaning, r.expected), r.mask) & loaded);
}

// A step's 24 bytes, each in the low byte of a word.
VAXO_AVX512_TARGET inline __m512i step_words(const StepRegisters& r, __m512i meaning) {
    return _mm512_maddubs_epi16(_mm512_permutexvar_epi8(r.digits, meaning), r.weights);
}

// One step: the characters at `text` that `loaded` marks decoded into 24
// bytes at `out`, 32 stored; false when they are not this layout.
VAXO_AVX512_TARGET inline bool decode_step_avx512(const StepRegisters& r, const char* text, uint8_t* out,
                                                  uint64_t loaded) {
    __m512i meaning;
    if (!step_meaning(r, text, loaded, meaning)) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(step_words(r, meaning)));
    return true;
}

// Two whole steps: 48 bytes at `out`, 64 stored.
VAXO_AVX512_TARGET inline bool decode_pair_avx512(const StepRegisters& r, const char* text, uint8_t* out) {
    constexpr uint64_t kWhole = (uint64_t{1} << Wide::kChars) - 1;
    __m512i first, second;
    if (!step_meaning(r, text, kWhole, first) || !step_meaning(r, text + Wide::kChars, kWhole, second)) return false;
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(step_words(r, first), r.pair_pack, step_words(r, second)));
    return true;
}

// Twelve groups (60 characters) a step, 24 bytes out, for processors with
// byte permutes over a whole 64-byte register; the characters left after the
// last whole step are one more step. Each step stores 32 bytes (a pair of
// steps 64): `out_size`
// counts the room behind the bytes too, and where the room ends the rest is
// left to the caller, as is any step that is not this layout (`bad` set).
VAXO_AVX512_TARGET size_t decode_steps_avx512(const char* text, size_t size, uint8_t* out, size_t out_size,
                                              bool& bad) {
    constexpr int kChars = Wide::kChars;
    constexpr uint64_t kWhole = (uint64_t{1} << kChars) - 1;
    const StepRegisters registers;
    size_t at = 0, to = 0;
    // Two steps at a time while there is room for their store; a pair that
    // is not this layout is looked at again step by step.
    for (; at + 2 * kChars + 1 <= size && to + 64 <= out_size; at += 2 * kChars, to += 48)
        if (!decode_pair_avx512(registers, text + at, out + to)) break;
    for (; at + kChars + 1 <= size && to + 32 <= out_size; at += kChars, to += 24) {
        if (!decode_step_avx512(registers, text + at, out + to, kWhole)) {
            bad = true;
            return at;
        }
    }
    if (at < size && size - at < kChars && to + 32 <= out_size) {
        if (!decode_step_avx512(registers, text + at, out + to, (uint64_t{1} << (size - at)) - 1)) {
            bad = true;
            return at;
        }
        at = size;
    }
    return at;
}

// Where each of twelve groups' 60 characters takes its byte from (24 bytes
// in), which of them are a byte's high digit, and where the blanks are.
struct EncodePlan {
    uint8_t source[64] = {};
    uint64_t high = 0, blanks = 0;
    constexpr EncodePlan() {
        for (int i = 0; i < Wide::kChars; ++i) {
            const int group = i / kGroupChars, at = i % kGroupChars;
            if (at == kGroupChars - 1) {
                blanks |= uint64_t{1} << i;
                continue;
            }
            source[i] = static_cast<uint8_t>(group * kGroupBytes + at / 2);
            if (at % 2 == 0) high |= uint64_t{1} << i;
        }
    }
};
constexpr EncodePlan kEncodePlan;

// The digits, four times over: a permute's index takes six bits.
struct DigitTable {
    char digit[64] = {};
    constexpr DigitTable() {
        for (int i = 0; i < 64; ++i) digit[i] = "0123456789abcdef"[i % 16];
    }
};
constexpr DigitTable kDigitTable;

// `taken` bytes (24 at most) into their groups' first `written` characters.
VAXO_AVX512_TARGET inline void encode_step_avx512(const uint8_t* from, size_t taken, char* to, size_t written) {
    const __m512i spread = _mm512_permutexvar_epi8(_mm512_loadu_si512(kEncodePlan.source),
                                                   _mm512_maskz_loadu_epi8((uint64_t{1} << taken) - 1, from));
    const __m512i low_nibble = _mm512_set1_epi8(0x0F);
    const __m512i nibbles = _mm512_mask_blend_epi8(kEncodePlan.high, _mm512_and_si512(spread, low_nibble),
                                                   _mm512_and_si512(_mm512_srli_epi16(spread, 4), low_nibble));
    const __m512i text = _mm512_mask_mov_epi8(_mm512_permutexvar_epi8(nibbles, _mm512_loadu_si512(kDigitTable.digit)),
                                              kEncodePlan.blanks, _mm512_set1_epi8(' '));
    _mm512_mask_storeu_epi8(to, (uint64_t{1} << written) - 1, text);
}

// 24 bytes a step into twelve groups; the last step writes only what the
// layout has, so nothing is written past the text.
VAXO_AVX512_TARGET void encode_avx512(const uint8_t* bytes, size_t count, char* out) {
    constexpr size_t kBytes = 12 * kGroupBytes;
    for (; count > kBytes; bytes += kBytes, count -= kBytes, out += Wide::kChars)
        encode_step_avx512(bytes, kBytes, out, Wide::kChars);
    if (count) encode_step_avx512(bytes, count, out, hex_groups_length(count));
}

bool has_avx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

namespace {

// Each byte's two lower-case hexadecimal digits, as they lie in memory.
struct HexPairs {
    char digits[256][2];
    constexpr HexPairs() : digits() {
        const char* const kDigits = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) digits[i][0] = kDigits[i >> 4], digits[i][1] = kDigits[i & 15];
    }
};
constexpr HexPairs kHexPairs;

uint64_t digit_pair(uint8_t byte) {
    uint16_t pair;
    std::memcpy(&pair, kHexPairs.digits[byte], 2);
    return pair;
}

}  // namespace

void encode_hex_groups(const uint8_t* bytes, size_t count, char* out) {
#ifdef VAXO_HEX_GROUPS_AVX2
    if (has_avx512()) return encode_avx512(bytes, count, out);
#endif
    // A group's four digits and its blank go out as one eight-byte store
    // while at least one more group follows, which overwrites the three
    // bytes over; the last groups are written digit pair by digit pair.
    static_assert(kGroupBytes == 2, "a group is two bytes: four digits and a blank");
    const uint8_t* const end = bytes + count;
    for (; end - bytes >= 4; bytes += 2, out += 5) {
        const uint64_t group = digit_pair(bytes[0]) | digit_pair(bytes[1]) << 16 | uint64_t{' '} << 32;
        std::memcpy(out, &group, 8);
    }
    for (int k = 0; bytes < end; ++bytes, ++k) {
        if (k == 2) *out++ = ' ';
        std::memcpy(out, kHexPairs.digits[*bytes], 2);
        out += 2;
    }
}

bool decode_hex_groups(std::string_view text, std::vector<uint8_t>& bytes) {
    const size_t count = hex_groups_bytes(text.size());
    if (count == kNotHexGroups) return false;
    bytes.resize(count);
    return decode_hex_groups(text, bytes.data(), count) == count;
}

size_t decode_hex_groups(std::string_view text, uint8_t* const out, size_t room) {
    const size_t count = hex_groups_bytes(text.size());
    if (count == kNotHexGroups || room < count) return kNotHexGroups;
    size_t at = 0, to = 0;
#ifdef VAXO_HEX_GROUPS_AVX2
    bool bad = false;
    if (has_avx512()) at = decode_steps_avx512(text.data(), text.size(), out, room, bad);
    if (at < text.size() && has_avx2() && !bad) {
        const size_t done = at / kGroupChars * kGroupBytes;
        at += decode_steps_avx2(text.data() + at, text.size() - at, out + done, count - done, bad);
    }
    if (bad) return kNotHexGroups;
    to = at / kGroupChars * kGroupBytes;
#endif
    // The rest group by group; `at` is at a group's start, and the length
    // check above leaves each group two or four digits with a blank between.
    const uint8_t* const value = kHexValues.value;
    uint8_t high_bits = 0;
    for (; at < text.size(); at += kGroupChars) {
        for (size_t k = 0; k < kGroupBytes && to < count; ++k, ++to) {
            const uint8_t high = value[static_cast<unsigned char>(text[at + 2 * k])];
            const uint8_t low = value[static_cast<unsigned char>(text[at + 2 * k + 1])];
            high_bits |= high | low;
            out[to] = static_cast<uint8_t>(high << 4 | low);
        }
        if (at + kGroupChars - 1 < text.size() && text[at + kGroupChars - 1] != ' ') return kNotHexGroups;
    }
    return high_bits < 16 ? count : kNotHexGroups;
}
