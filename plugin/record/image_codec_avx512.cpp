// Save and load 64 bytes at a time, for processors with AVX-512 BW. Only what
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
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif

#include "plugin/record/image_pass.h"

namespace {

struct Avx512 {
    static constexpr size_t kWidth = 64;
    using Vector = __m512i;
    static constexpr bool kLoadsPart = true;
    static Vector load(const uint8_t* at) { return _mm512_loadu_si512(at); }
    // The first `count` bytes (< 64); the others are neither read nor can they fault.
    static Vector load_part(const uint8_t* at, uint32_t count) {
        return _mm512_maskz_loadu_epi8((uint64_t{1} << count) - 1, at);
    }
    static Vector zero() { return _mm512_setzero_si512(); }
    static void store(uint8_t* at, Vector v) { _mm512_storeu_si512(at, v); }
    static Vector shuffle(Vector v, const uint8_t* from) { return _mm512_shuffle_epi8(v, _mm512_load_si512(from)); }
    static uint64_t zero_bytes(Vector v) { return _mm512_testn_epi8_mask(v, v); }
    static Vector blend(uint64_t keep, Vector v, Vector other) { return _mm512_mask_mov_epi8(other, keep, v); }
    static Vector keep(uint64_t keep, Vector v) { return _mm512_maskz_mov_epi8(keep, v); }
};

}  // namespace

void save_image_avx512(const InstanceData& record, uint8_t* image) { ImagePass<Avx512>::save(record, image); }

void load_image_avx512(InstanceData& record, const uint8_t* image, uint32_t length) {
    ImagePass<Avx512>::load(record, image, length);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif  // __x86_64__
