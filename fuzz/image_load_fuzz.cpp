// Any byte string as a saved image, loaded through the exports over an element
// that held other data: the record must hold, field by field, what the
// workbench's own decoder reads from the same bytes (so a wrong default or
// version threshold is caught, not only an inconsistency), nothing of the
// earlier data may remain, and the save must be the workbench's encoding of it.
// A second load of the save gives the same record back (version and length
// aside, which become 7 and 472).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/image_oracle.h"
#include <vaxo/vaxo_exports.h>

namespace {

// Every field set to something no default and no short input gives.
std::array<uint8_t, kImageSize> busy_image() {
    std::array<uint8_t, kImageSize> image;
    image.fill(0x5A);
    image[0] = 0x00;
    image[1] = 0x07;
    return image;
}

void check_record(const HostInstance& host, const DecodedImage& expected) {
    const InstanceData& record = *static_cast<const InstanceData*>(host.plugin_data);
    if (const char* field = first_difference(record, expected)) {
        std::fprintf(stderr, "the loaded record differs from the workbench's decoding in %s\n", field);
        FUZZ_CHECK(!"record matches the workbench's decoding");
    }
    FUZZ_CHECK(record.refresh_callback == nullptr && record.output_packet == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t length = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    HostInstance host;
    std::memset(&host, 0, sizeof host);
    FUZZ_CHECK(vaxo_create_instance(&host) == VAXO_OK);

    const std::array<uint8_t, kImageSize> busy = busy_image();
    FUZZ_CHECK(vaxo_set_loaded_data(&host, kImageSize, busy.data()) == VAXO_OK);
    FUZZ_CHECK(vaxo_set_loaded_data(&host, length, data) == VAXO_OK);
    const DecodedImage expected = expected_load(data, size);
    check_record(host, expected);

    uint32_t saved_length = 0;
    const uint8_t* saved = vaxo_get_save_data(&host, &saved_length);
    FUZZ_CHECK(saved_length == kImageSize);
    const std::array<uint8_t, kImageSize> want = expected_save(expected);
    for (size_t i = 0; i < kImageSize; ++i) {
        if (saved[i] == want[i]) continue;
        std::fprintf(stderr, "save byte %zu is %02x, the workbench encodes %02x\n", i, saved[i], want[i]);
        FUZZ_CHECK(!"save matches the workbench's encoding");
    }

    // The save buffer handed straight back, as a host duplicating an element does.
    std::array<uint8_t, kImageSize> copy;
    std::memcpy(copy.data(), saved, kImageSize);
    FUZZ_CHECK(vaxo_set_loaded_data(&host, kImageSize, saved) == VAXO_OK);
    check_record(host, expected_load(copy.data(), copy.size()));
    FUZZ_CHECK(std::memcmp(vaxo_get_save_data(&host, &saved_length), copy.data(), kImageSize) == 0);

    vaxo_delete_instance(&host);
    vaxo_reset_gui();
    return 0;
}
