#include "plugin/record/image_codecs.h"

#include "plugin/record/save_image.h"

namespace {

bool always() { return true; }

#if defined(__x86_64__)
// The compiler's run-time check also asks whether the system saves the
// registers' state, so a processor that has them but may not use them is passed over.
bool has_avx2() { return __builtin_cpu_supports("avx2"); }
bool has_avx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }
#endif

}  // namespace

const ImageCodec kImageCodecs[] = {
    {"plain", always, save_image_plain, load_image_plain},
#if defined(__x86_64__)
    {"avx2", has_avx2, save_image_avx2, load_image_avx2},
    {"avx512", has_avx512, save_image_avx512, load_image_avx512},
#endif
};
const size_t kImageCodecCount = sizeof kImageCodecs / sizeof kImageCodecs[0];

namespace {

const ImageCodec& widest_here() {
    const ImageCodec* widest = &kImageCodecs[0];
    for (const ImageCodec& codec : kImageCodecs)
        if (codec.runs_here()) widest = &codec;
    return *widest;
}

// Chosen when the library is loaded, before any export can be called.
const ImageCodec& g_codec = widest_here();

}  // namespace

void save_image(const InstanceData& record, uint8_t (&image)[SAVE_IMAGE_SIZE]) { g_codec.save(record, image); }

void load_image(InstanceData& record, const uint8_t* image, uint32_t length) { g_codec.load(record, image, length); }
