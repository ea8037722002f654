// Loads the built plug-in with dlopen and resolves its twelve exports, as the
// host does.
#pragma once

#include <string>

#include "plugin/vaxo_exports.h"

struct PluginExports {
    VaxoGetUiParametersFn get_ui_parameters = nullptr;
    VaxoSetConfigInfoFn set_config_info = nullptr;
    VaxoCreateInstanceFn create_instance = nullptr;
    VaxoDeleteInstanceFn delete_instance = nullptr;
    VaxoSelectFn select = nullptr;
    VaxoResetGuiFn reset_gui = nullptr;
    VaxoGetSaveDataFn get_save_data = nullptr;
    VaxoSetLoadedDataFn set_loaded_data = nullptr;
    VaxoSetRefreshCallbackFn set_refresh_callback = nullptr;
    VaxoGetBinValueFn get_bin_value = nullptr;
    VaxoReleaseBinDataFn release_bin_data = nullptr;
    VaxoContinuousStreamFn continuous_stream = nullptr;
};

class LoadedPlugin {
public:
    // Loads `path`; ok() tells whether the library and all twelve exports were found.
    explicit LoadedPlugin(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const PluginExports& operator*() const { return exports_; }
    const PluginExports* operator->() const { return &exports_; }

private:
    void* handle_ = nullptr;
    PluginExports exports_;
    std::string error_;
};

// The plug-in built with this tree (VAXO_PLUGIN in the environment overrides it).
std::string default_plugin_path();
