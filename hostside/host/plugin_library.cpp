/*
 * Opens the plug-in with dlopen and fills the table of function pointers, all within the
 * constructor. The steps run in order (the path exists, the library loads, the exports resolve),
 * and the first to fail leaves its reason in error_, so ok() is true just when all twelve pointers
 * are set.
 */
#include "hostside/host/plugin_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

template <typename Fn>
void resolve(void* handle, const char* name, Fn& into, std::string& missing) {
    // A null from dlsym does not stop the caller, so one message lists all the gaps, as in
    // "vaxo_select, vaxo_reset_gui".
    into = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!into) missing += missing.empty() ? name : std::string(", ") + name;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error_ = "plug-in '" + path + "': no such file (use --plugin PATH)";
        return;
    }
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // plug-in's symbols from resolving those of libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error_ = "plug-in '" + path + "': cannot load: " + (why ? why : "dlopen failed");
        return;
    }
    std::string missing;
    resolve(handle, "vaxo_get_ui_parameters", exports_.get_ui_parameters, missing);
    resolve(handle, "vaxo_set_config_info", exports_.set_config_info, missing);
    resolve(handle, "vaxo_create_instance", exports_.create_instance, missing);
    resolve(handle, "vaxo_delete_instance", exports_.delete_instance, missing);
    resolve(handle, "vaxo_select", exports_.select, missing);
    resolve(handle, "vaxo_reset_gui", exports_.reset_gui, missing);
    resolve(handle, "vaxo_get_save_data", exports_.get_save_data, missing);
    resolve(handle, "vaxo_set_loaded_data", exports_.set_loaded_data, missing);
    resolve(handle, "vaxo_set_refresh_callback", exports_.set_refresh_callback, missing);
    resolve(handle, "vaxo_get_bin_value", exports_.get_bin_value, missing);
    resolve(handle, "vaxo_release_bin_data", exports_.release_bin_data, missing);
    resolve(handle, "vaxo_continuous_stream", exports_.continuous_stream, missing);
    if (!missing.empty()) error_ = "plug-in '" + path + "': missing exports: " + missing;
}
