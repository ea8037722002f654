// The built plug-in's dynamic symbol table defines the twelve entry points and
// nothing else of ours.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "tests/support/plugin_loader.h"

namespace {

// Runs nm on the library at path and collects the first field of each output line. If the pipe
// can't be opened the set stays empty, so the comparison below fails instead of passing unnoticed.
std::set<std::string> defined_dynamic_symbols(const std::string& path) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line{};
    while (fgets(line.data(), line.size(), pipe)) {
        std::string text(line.data());
        // The posix format puts the name before the first space, so "vaxo_select T 1a40 2c" yields
        // "vaxo_select".
        names.insert(text.substr(0, text.find(' ')));
    }
    pclose(pipe);
    return names;
}

}  // namespace

TEST(PluginSymbols, ExportsExactlyTheTwelveEntryPoints) {
    const std::set<std::string> expected = {
        "vaxo_get_ui_parameters", "vaxo_set_config_info",  "vaxo_create_instance",
        "vaxo_delete_instance",   "vaxo_select",           "vaxo_reset_gui",
        "vaxo_get_save_data",     "vaxo_set_loaded_data",  "vaxo_set_refresh_callback",
        "vaxo_get_bin_value",     "vaxo_release_bin_data", "vaxo_continuous_stream"};
    // Set equality fails for a missing name and for an extra one, so adding or renaming an export
    // means changing the list above too.
    EXPECT_EQ(defined_dynamic_symbols(default_plugin_path()), expected);
}

// nm only reads the symbol table; loading the library also shows whether its own dependencies
// resolve.
TEST(PluginSymbols, LoadsWithDlopenAndResolvesEveryExport) {
    LoadedPlugin plugin(default_plugin_path());
    EXPECT_TRUE(plugin.ok()) << plugin.error();
}
