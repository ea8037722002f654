// The questions the window asks its user, as replaceable functions: the
// program shows real dialogs, the tests answer in their place.
#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

enum class SaveChoice { save, discard, cancel };

struct WindowDialogs {
    // Unsaved changes are about to go: `action` names what the user asked for.
    std::function<SaveChoice(wxWindow* parent, const wxString& action)> ask_save;
    // A file to read (`saving` false) or to write; empty when cancelled.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& wildcard,
                           const wxString& default_name, bool saving)>
        choose_file;
    std::function<void(wxWindow* parent, const wxString& message, const wxString& title)> show_error;
};

// Message boxes and file dialogs of the toolkit.
WindowDialogs toolkit_dialogs();
