#include "plugin/record/instance_data.h"

#include <cstring>

namespace {

// Constant-initialised, so loading the library runs no code for it.
constexpr InstanceData kBuiltinTemplate = {
    0, 0, 0,               // version, length, output_flags
    {}, {}, {}, {},        // laser, analog 8, analog 10, analog 12 values
    {}, {}, {}, {},        // digital 8 value and mask, digital 16 value and mask
    0, 500000,             // pulse_flags, pulse_duration_us
    0, 0, 0,               // digital 32 value and mask, controller_index
    {},                    // analog 16 values
    "[CR][LF]", {}, "[CR][LF]",
    nullptr, nullptr,
};

}  // namespace

InstanceData g_element_template = kBuiltinTemplate;

void set_builtin_defaults(InstanceData& record) {
    std::memset(&record, 0, sizeof record);
    copy_persisted(record, kBuiltinTemplate);
}

void init_from_template(InstanceData& record) {
    std::memset(&record, 0, sizeof record);
    copy_persisted(record, g_element_template);
}

void copy_persisted(InstanceData& to, const InstanceData& from) {
    std::memcpy(&to, &from, kPersistedSize);
}
