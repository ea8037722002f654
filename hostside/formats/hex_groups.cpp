#include "hostside/formats/hex_groups.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VAXO_HEX_GROUPS_AVX2 1
#endif

namespace {

constexpr size_t kGroupBytes = 2;                 // bytes between blanks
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

// Where the blanks of twelve groups lie, and their digits' places side by side.
struct Wide {
    static constexpr int kChars = 12 * kGroupChars;
    uint64_t blanks_at = 0;
    uint8_t pick[64] = {};
    constexpr Wide() {
        for (int i = 0, d = 0; i < kChars; ++i) {
            if (i % kGroupChars == kGroupChars - 1) blanks_at |= uint64_t{1} << i;
            else pick[d++] = static_cast<uint8_t>(i);
        }
    }
};
constexpr Wide kWide;

// Twelve groups (60 characters) a step, 24 bytes out, for processors with
// byte permutes over a whole 64-byte register.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) size_t decode_steps_avx512(
    const char* text, size_t size, uint8_t* out, size_t out_size, bool& bad) {
    constexpr int kChars = Wide::kChars;
    constexpr uint64_t kLoaded = (uint64_t{1} << kChars) - 1;
    const uint64_t blanks_at = kWide.blanks_at, digits_at = kLoaded & ~blanks_at;
    const __m512i digits = _mm512_loadu_si512(kWide.pick);
    const __m512i blank = _mm512_set1_epi8(' '), zero = _mm512_set1_epi8('0'), a = _mm512_set1_epi8('a');
    const __m512i ten = _mm512_set1_epi8(10), six = _mm512_set1_epi8(6), nine = _mm512_set1_epi8(9);
    const __m512i case_bit = _mm512_set1_epi8(0x20), low_nibble = _mm512_set1_epi8(0x0F);
    const __m512i weights = _mm512_set1_epi16(0x0110);  // bytes 16, 1
    size_t at = 0, to = 0;
    for (; at + kChars + 1 <= size && to + 24 <= out_size; at += kChars, to += 24) {
        const __m512i v = _mm512_maskz_loadu_epi8(kLoaded, text + at);
        const __mmask64 is_digit = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, zero), ten);
        const __mmask64 is_letter = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(_mm512_or_si512(v, case_bit), a), six);
        const __mmask64 is_blank = _mm512_cmpeq_epi8_mask(v, blank);
        if (((is_digit | is_letter) & digits_at) != digits_at || (is_blank & blanks_at) != blanks_at) {
            bad = true;
            return at;
        }
        const __m512i nibbles = _mm512_mask_add_epi8(_mm512_and_si512(v, low_nibble), is_letter,
                                                     _mm512_and_si512(v, low_nibble), nine);
        const __m512i pairs = _mm512_maddubs_epi16(_mm512_permutexvar_epi8(digits, nibbles), weights);
        _mm256_mask_storeu_epi8(out + to, 0xFFFFFF, _mm512_cvtepi16_epi8(pairs));
    }
    return at;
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

size_t hex_groups_length(size_t bytes) { return bytes ? 2 * bytes + (bytes - 1) / kGroupBytes : 0; }

bool decode_hex_groups(std::string_view text, std::vector<uint8_t>& bytes) {
    const size_t count = (2 * text.size() + 2) / kGroupChars;
    if (hex_groups_length(count) != text.size()) return false;
    bytes.resize(count);
    uint8_t* const out = bytes.data();
    size_t at = 0, to = 0;
#ifdef VAXO_HEX_GROUPS_AVX2
    bool bad = false;
    if (has_avx512()) at = decode_steps_avx512(text.data(), text.size(), out, count, bad);
    if (has_avx2() && !bad) {
        const size_t done = at / kGroupChars * kGroupBytes;
        at += decode_steps_avx2(text.data() + at, text.size() - at, out + done, count - done, bad);
    }
    if (bad) return false;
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
        if (at + kGroupChars - 1 < text.size() && text[at + kGroupChars - 1] != ' ') return false;
    }
    return high_bits < 16;
}
