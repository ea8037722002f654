// Any bytes as a controller file. The reader either refuses them with a
// message naming the file, or reads controllers that a host may report as
// they are (taken, index 0..8 once each, known outputs only, occupied entries
// naming one output each); what it read, written out and read again, is the
// same set, and writing that gives the same text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/same_controllers.h"
#include <vaxo/output_flags.h>
#include <vaxo/vaxo_exports.h>
#include "hostside/formats/controller_set.h"

namespace {

const std::string kFile = "fuzz.ini";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ControllerSet set;
    std::string error;
    if (!parse_controller_text(text, kFile, set, error)) {
        FUZZ_CHECK(error.rfind(kFile + ":", 0) == 0);
        FUZZ_CHECK(set.empty());  // a refused file leaves the set as it was
        return 0;
    }
    FUZZ_CHECK(!set.empty() && set.size() <= kControllerCount);
    bool used[kControllerCount] = {};
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        FUZZ_CHECK(c.config_flags == VAXO_CONFIG_VALID && c.controller_index < kControllerCount && !used[c.controller_index]);
        used[c.controller_index] = true;
        FUZZ_CHECK((c.capability_flags & ~OUT_ALL_DEFINED) == 0);
        for (int i = 0; i < kOccupiedEntries; ++i) {
            const uint32_t output = c.occupied_output[i];
            FUZZ_CHECK(output == 0 ? c.occupied_bits[i] == 0
                                   : (output & (output - 1)) == 0 && (output & OUT_ALL_DEFINED) != 0);
        }
    }

    const std::string written = controller_groups_text(set);
    ControllerSet again;
    if (!parse_controller_text(written, kFile, again, error))
        std::fprintf(stderr, "the written set does not read back: %s\n%s\n", error.c_str(), written.c_str());
    FUZZ_CHECK(same_controllers(set, again));
    FUZZ_CHECK(controller_groups_text(again) == written);
    return 0;
}
