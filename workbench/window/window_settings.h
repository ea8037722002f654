// Where the window keeps its size and sash positions between runs: the
// toolkit's persistence manager, pointed at a settings store of ours. The
// toolkit holds one manager for the process, so this is one object too.
//
// Positions are saved only from a window that was laid out (shown): a frame
// taken down before it was shown, as after a failed job open, would save
// the sizes of controls that were never placed.
#pragma once

#include <wx/persist.h>

class wxConfigBase;

class WindowSettings : public wxPersistenceManager {
public:
    // Makes the manager keep its settings in `config` (null: the user's file,
    // $XDG_CONFIG_HOME/vaxo-workbench/vaxo-workbench.conf, its folder made
    // when missing) and returns it. Nothing is saved until laid_out().
    static WindowSettings& use(wxConfigBase* config);
    // The window is shown: its positions are worth keeping from now on.
    static void laid_out();
    // Writes the store out. It stays open: the toolkit saves each registered
    // window again when it is destroyed, after its owner's destructor ran.
    static void flush();

    // The user's settings file (the folder it lies in may not exist yet).
    static wxString user_file();

    wxConfigBase* GetConfig() const override;
    bool SaveValue(const wxPersistentObject& who, const wxString& name, bool value) override;
    bool SaveValue(const wxPersistentObject& who, const wxString& name, int value) override;
    bool SaveValue(const wxPersistentObject& who, const wxString& name, long value) override;
    bool SaveValue(const wxPersistentObject& who, const wxString& name, wxString value) override;

private:
    WindowSettings() = default;
    void close();
    wxConfigBase* config_ = nullptr;
    bool owned_ = false;
    bool laid_out_ = false;
};
