/*
 * Picks the plug-in file to load and makes throwaway copies of it. The process id and a counter
 * keep the folders apart, for example vaxo-plugin-812-1, then vaxo-plugin-812-2. Removal deletes
 * the file's whole parent folder, so pass it only a path that fresh_plugin_copy returned.
 */
#include "tests/support/plugin_loader.h"
#include "tests/support/plugin_path.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

std::string default_plugin_path() { return plugin_under_test(VAXO_PLUGIN_PATH); }

std::string fresh_plugin_copy() {
    static int copies = 0;
    namespace fs = std::filesystem;
    const fs::path original = default_plugin_path();
    const fs::path folder = fs::path(testing::TempDir()) /
                            ("vaxo-plugin-" + std::to_string(getpid()) + "-" + std::to_string(++copies));
    fs::create_directories(folder);
    const fs::path copy = folder / original.filename();
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
    return copy.string();
}

void remove_plugin_copy(const std::string& copy) {
    // Taking an error code keeps remove_all from throwing when the folder cannot be deleted.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path(), ignored);
}
