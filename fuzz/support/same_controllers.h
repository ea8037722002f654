// Two controller sets are the same when labels and records match byte for
// byte: a round trip through a file must not move a single bit.
#pragma once

#include <cstring>

#include "hostside/formats/controller_set.h"

inline bool same_controllers(const ControllerSet& a, const ControllerSet& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].label != b[i].label || std::memcmp(&a[i].config, &b[i].config, sizeof(ControllerConfig)) != 0)
            return false;
    return true;
}
