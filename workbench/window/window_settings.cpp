#include "workbench/window/window_settings.h"

#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace {

constexpr const char* kAppName = "vaxo-workbench";

WindowSettings* instance = nullptr;

}  // namespace

// The toolkit's own file name for a subfolder is the old ~/.NAME/ even with
// the XDG layout: the folder under the XDG configuration folder is ours to name.
wxString WindowSettings::user_file() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(paths.GetUserConfigDir(), wxString(kAppName) + ".conf");
    file.AppendDir(kAppName);
    return file.GetFullPath();
}

WindowSettings& WindowSettings::use(wxConfigBase* config) {
    if (!instance) instance = new WindowSettings;  // lives as long as the toolkit may ask for it
    instance->close();
    instance->laid_out_ = false;
    if (config) {
        instance->config_ = config;
        instance->owned_ = false;
    } else {
        const wxString file = user_file();
        // A fresh account has no folder yet; settings that cannot be kept
        // are not worth a message at every start and exit.
        const wxLogNull quiet;
        wxFileName::Mkdir(wxFileName(file).GetPath(), 0700, wxPATH_MKDIR_FULL);
        instance->config_ = new wxFileConfig(kAppName, wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        instance->owned_ = true;
    }
    wxPersistenceManager::Set(*instance);
    return *instance;
}

void WindowSettings::laid_out() {
    if (instance) instance->laid_out_ = true;
}

void WindowSettings::flush() {
    const wxLogNull quiet;
    if (instance && instance->config_) instance->config_->Flush();
}

// A store of the caller's may be gone by now: only our own is written and closed.
void WindowSettings::close() {
    const wxLogNull quiet;
    if (config_ && owned_) delete config_;
    config_ = nullptr;
}

wxConfigBase* WindowSettings::GetConfig() const { return config_; }

bool WindowSettings::SaveValue(const wxPersistentObject& who, const wxString& name, bool value) {
    return laid_out_ && wxPersistenceManager::SaveValue(who, name, value);
}
bool WindowSettings::SaveValue(const wxPersistentObject& who, const wxString& name, int value) {
    return laid_out_ && wxPersistenceManager::SaveValue(who, name, value);
}
bool WindowSettings::SaveValue(const wxPersistentObject& who, const wxString& name, long value) {
    return laid_out_ && wxPersistenceManager::SaveValue(who, name, value);
}
bool WindowSettings::SaveValue(const wxPersistentObject& who, const wxString& name, wxString value) {
    return laid_out_ && wxPersistenceManager::SaveValue(who, name, value);
}
