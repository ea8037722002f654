#include "tests/support/plugin_loader.h"

#include <cstdlib>

std::string default_plugin_path() {
    if (const char* env = std::getenv("VAXO_PLUGIN"); env && *env) return env;
    return VAXO_PLUGIN_PATH;
}
