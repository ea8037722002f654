// Save and load 32 bytes at a time, for processors with AVX2. Only what
// stands between the pragmas is built for them (what this file includes is
// read before them and built as usual); image_codecs.cpp calls it only on a
// processor that has the instructions.
#include "plugin/record/image_codecs.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "plugin/record/save_image.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "plugin/record/image_pass.h"

namespace {

struct Avx2 {
    static constexpr size_t kWidth = 32;
    using Vector = __m256i;
    static constexpr bool kLoadsPart = false;
    static Vector load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
    static void store(uint8_t* at, Vector v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
    static Vector shuffle(Vector v, const uint8_t* from) {
        return _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(from)));
    }
    static uint64_t zero_bytes(Vector v) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }
    // Bit i of `bits` as byte i, all ones or zero: byte i takes the mask's
    // byte i / 8, then tests its own bit of it.
    static Vector bytes_of(uint64_t bits) {
        const Vector spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                                  _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202,
                                                                     0x0303030303030303));
        const Vector bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
    }
    static Vector blend(uint64_t keep, Vector v, Vector other) { return _mm256_blendv_epi8(other, v, bytes_of(keep)); }
    static Vector keep(uint64_t keep, Vector v) { return _mm256_and_si256(v, bytes_of(keep)); }
};

}  // namespace

void save_image_avx2(const InstanceData& record, uint8_t* image) { ImagePass<Avx2>::save(record, image); }

void load_image_avx2(InstanceData& record, const uint8_t* image, uint32_t length) {
    ImagePass<Avx2>::load(record, image, length);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // __x86_64__
