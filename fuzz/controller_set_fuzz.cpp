// Any text as a controller file. The parser either refuses it with a message
// naming the file, or reads controllers that a host may report as they are
// (taken, index 0..8 once each, known outputs only, at most twelve occupied
// entries); what it read, written out and read again, is the same set.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/fileconf.h>

#include "fuzz/support/fuzz_input.h"
#include "plugin/output_flags.h"
#include "workbench/formats/controller_set.h"

namespace {

const std::string kFile = "fuzz.ini";

bool parse(const wxString& text, ControllerSet& set, std::string& error) {
    auto config = parse_ini(text, kFile, error);
    return config && read_controllers(*config, "", text, kFile, set, error);
}

bool same(const ControllerSet& a, const ControllerSet& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].label != b[i].label || std::memcmp(&a[i].config, &b[i].config, sizeof(ControllerConfig)) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && size) return 0;  // not UTF-8: the file reader refuses it before

    ControllerSet set;
    std::string error;
    if (!parse(text, set, error)) {
        FUZZ_CHECK(error.rfind(kFile, 0) == 0);
        return 0;
    }
    FUZZ_CHECK(!set.empty() && set.size() <= kControllerCount);
    bool used[kControllerCount] = {};
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        FUZZ_CHECK(c.config_flags == 1 && c.controller_index < kControllerCount && !used[c.controller_index]);
        used[c.controller_index] = true;
        FUZZ_CHECK((c.capability_flags & ~OUT_ALL_DEFINED) == 0);
        for (int i = 0; i < kOccupiedEntries; ++i) {
            const uint32_t output = c.occupied_output[i];
            FUZZ_CHECK(output == 0 ? c.occupied_bits[i] == 0
                                   : (output & (output - 1)) == 0 && (output & OUT_ALL_DEFINED) != 0);
        }
    }

    const wxString written = controller_file_text(set);
    ControllerSet again;
    if (!parse(written, again, error))
        std::fprintf(stderr, "the written set does not read back: %s\n%s\n", error.c_str(),
                     static_cast<const char*>(written.utf8_str()));
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(same(set, again));
    FUZZ_CHECK(controller_file_text(again) == written);
    return 0;
}
