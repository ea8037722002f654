// Where the window keeps its size and sash positions between runs: the
// toolkit's persistence manager, pointed at a settings store of ours. The
// toolkit holds one manager for the process, so this is one object too.
#pragma once

#include <wx/persist.h>

class wxConfigBase;

class WindowSettings : public wxPersistenceManager {
public:
    // Makes the manager keep its settings in `config` (null: the user's file,
    // $XDG_CONFIG_HOME/vaxo-workbench/vaxo-workbench.conf) and returns it.
    static WindowSettings& use(wxConfigBase* config);
    // Writes the store out. It stays open: the toolkit saves each registered
    // window again when it is destroyed, after its owner's destructor ran.
    static void flush();

    wxConfigBase* GetConfig() const override;

private:
    WindowSettings() = default;
    void close();
    wxConfigBase* config_ = nullptr;
    bool owned_ = false;
};
