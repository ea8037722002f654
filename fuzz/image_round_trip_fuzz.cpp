// Any byte string as a saved image: loading must read only the given bytes,
// leave nothing of the record's earlier state, keep both texts terminated, and
// a save of the result must load back to the same record and save to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plugin/save_image.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

const uint8_t* persisted(const InstanceData& r) { return reinterpret_cast<const uint8_t*>(&r); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);

    // Two records with different earlier contents must load to the same bytes.
    InstanceData a, b;
    std::memset(&a, 0x00, sizeof a);
    std::memset(&b, 0xFF, sizeof b);
    load_image(a, data, length);
    load_image(b, data, length);
    check(std::memcmp(&a, &b, kPersistedSize) == 0);
    check(a.serial_text1[kSerialTextMax] == '\0' && a.serial_text2[kSerialTextMax] == '\0');

    uint8_t image[SAVE_IMAGE_SIZE];
    save_image(a, image);
    check(image[0] == 0 && image[1] == 7 && image[2] == 0x01 && image[3] == 0xD8);
    for (size_t reserved : {42, 43, 61, 268, 471}) check(image[reserved] == 0);

    InstanceData again;
    load_image(again, image, sizeof image);
    // Everything but the version and length words comes back.
    check(std::memcmp(persisted(a) + 4, persisted(again) + 4, kPersistedSize - 4) == 0);
    uint8_t image_again[SAVE_IMAGE_SIZE];
    save_image(again, image_again);
    check(std::memcmp(image, image_again, sizeof image) == 0);
    return 0;
}
