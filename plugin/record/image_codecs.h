// The ways this build can save and load an image, which give the same bytes:
// the plain one everywhere, and on x86-64 passes a vector register at a time
// for processors that have the instructions. save_image and load_image use
// the widest this processor runs, chosen once when the library is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/record/instance_data.h"

struct ImageCodec {
    const char* name;
    bool (*runs_here)();
    void (*save)(const InstanceData& record, uint8_t* image);  // 472 bytes
    void (*load)(InstanceData& record, const uint8_t* image, uint32_t length);
};

// Plain first, then wider; the tests hold every one that runs here to the plain one.
extern const ImageCodec kImageCodecs[];
extern const size_t kImageCodecCount;

void save_image_plain(const InstanceData& record, uint8_t* image);
void load_image_plain(InstanceData& record, const uint8_t* image, uint32_t length);
#if defined(__x86_64__)
void save_image_avx2(const InstanceData& record, uint8_t* image);
void load_image_avx2(InstanceData& record, const uint8_t* image, uint32_t length);
void save_image_avx512(const InstanceData& record, uint8_t* image);
void load_image_avx512(InstanceData& record, const uint8_t* image, uint32_t length);
#endif
