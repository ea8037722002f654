// The plug-in as a host sees it: a library opened with dlopen and its twelve
// vaxo_* exports. The library is never closed: wxWidgets keeps class
// information and event connections of a module that has created windows.
#pragma once

#include <string>

#include <vaxo/vaxo_exports.h>

struct VaxoExports {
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

class PluginLibrary {
public:
    // Opens `path` and resolves every export; on failure error() names the
    // file and what went wrong, and no export may be called.
    explicit PluginLibrary(const std::string& path);
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    const VaxoExports& exports() const { return exports_; }

private:
    std::string path_;
    VaxoExports exports_;
    std::string error_;
};
