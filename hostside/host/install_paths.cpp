/*
 * Finds the plug-in and the catalogs relative to the running executable, not the working
 * directory. Both lookups try the build tree first; the installed path is returned unchecked, so
 * its absence shows only when the caller uses it.
 */
#include "hostside/host/install_paths.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The build-tree location wins so a developer's build never picks up an older
// installed plug-in.
std::string first_existing(const char* build_relative, const char* install_relative) {
    const std::string dir = executable_dir();
    const std::string in_build = dir + "/" + build_relative;
    if (exists(in_build)) return in_build;
    return dir + "/" + install_relative;
}

}  // namespace

std::string executable_dir() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string below takes its length from `n`.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    // For "/x" this is empty, and the slash added in first_existing still makes a valid path.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string workbench_plugin_path() {
    return first_existing(VAXO_BUILD_PLUGIN_RELATIVE, VAXO_INSTALL_PLUGIN_RELATIVE);
}

std::string workbench_locale_dir() {
    return first_existing(VAXO_BUILD_LOCALE_RELATIVE, VAXO_INSTALL_LOCALE_RELATIVE);
}
