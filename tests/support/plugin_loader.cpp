#include "plugin_loader.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

template <typename Fn>
void resolve(void* handle, const char* name, Fn& into, std::string& error) {
    into = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!into && error.empty()) error = std::string("missing export ") + name;
}

}  // namespace

LoadedPlugin::LoadedPlugin(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
        return;
    }
    resolve(handle_, "vaxo_get_ui_parameters", exports_.get_ui_parameters, error_);
    resolve(handle_, "vaxo_set_config_info", exports_.set_config_info, error_);
    resolve(handle_, "vaxo_create_instance", exports_.create_instance, error_);
    resolve(handle_, "vaxo_delete_instance", exports_.delete_instance, error_);
    resolve(handle_, "vaxo_select", exports_.select, error_);
    resolve(handle_, "vaxo_reset_gui", exports_.reset_gui, error_);
    resolve(handle_, "vaxo_get_save_data", exports_.get_save_data, error_);
    resolve(handle_, "vaxo_set_loaded_data", exports_.set_loaded_data, error_);
    resolve(handle_, "vaxo_set_refresh_callback", exports_.set_refresh_callback, error_);
    resolve(handle_, "vaxo_get_bin_value", exports_.get_bin_value, error_);
    resolve(handle_, "vaxo_release_bin_data", exports_.release_bin_data, error_);
    resolve(handle_, "vaxo_continuous_stream", exports_.continuous_stream, error_);
}

// The library stays loaded: wxWidgets keeps class information and handlers of
// a module that has created windows, as a host keeps its plug-ins.
LoadedPlugin::~LoadedPlugin() = default;

std::string default_plugin_path() {
    if (const char* env = std::getenv("VAXO_PLUGIN"); env && *env) return env;
    return VAXO_PLUGIN_PATH;
}
