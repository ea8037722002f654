// The plug-in a test or benchmark program loads: the file VAXO_PLUGIN names
// when set (to drive another build of it with the same programs), otherwise
// the one this build made.
#pragma once

#include <cstdlib>
#include <string>

inline std::string plugin_under_test(const char* built) {
    const char* given = std::getenv("VAXO_PLUGIN");
    return given && *given ? given : built;
}
