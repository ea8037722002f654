#include "workbench/window/window_settings.h"

#include <wx/fileconf.h>
#include <wx/stdpaths.h>

namespace {

WindowSettings* instance = nullptr;

}  // namespace

WindowSettings& WindowSettings::use(wxConfigBase* config) {
    if (!instance) instance = new WindowSettings;  // lives as long as the toolkit may ask for it
    instance->close();
    if (config) {
        instance->config_ = config;
        instance->owned_ = false;
    } else {
        wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
        instance->config_ = new wxFileConfig("vaxo-workbench", wxEmptyString, wxEmptyString, wxEmptyString,
                                             wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR);
        instance->owned_ = true;
    }
    wxPersistenceManager::Set(*instance);
    return *instance;
}

void WindowSettings::flush() {
    if (instance && instance->config_) instance->config_->Flush();
}

// A store of the caller's may be gone by now: only our own is written and closed.
void WindowSettings::close() {
    if (config_ && owned_) delete config_;
    config_ = nullptr;
}

wxConfigBase* WindowSettings::GetConfig() const { return config_; }
