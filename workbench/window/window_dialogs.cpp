/*
 * Builds the window's questions and error message from modal toolkit dialogs and hands them out as
 * one set of functions; each call blocks until the user has answered.
 */
#include "workbench/window/window_dialogs.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {

SaveChoice ask_save(wxWindow* parent, const wxString& action) {
    wxMessageDialog dialog(parent, _("The job has unsaved changes. Save them first?"), action,
                           wxYES_NO | wxCANCEL | wxICON_WARNING);
    // Named buttons, so no answer depends on reading a yes/no question right.
    dialog.SetYesNoCancelLabels(_("&Save"), _("&Discard"), _("Cancel"));
    switch (dialog.ShowModal()) {
        case wxID_YES: return SaveChoice::save;
        case wxID_NO: return SaveChoice::discard;
        // Cancel and closing the dialog both land here, so only an explicit answer saves or
        // discards.
        default: return SaveChoice::cancel;
    }
}

wxString choose_file(wxWindow* parent, const wxString& title, const wxString& wildcard,
                     const wxString& default_name, bool saving) {
    // Saving asks before replacing an existing file; opening accepts only a file that is there.
    wxFileDialog dialog(parent, title, "", default_name, wildcard,
                        saving ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void show_error(wxWindow* parent, const wxString& message, const wxString& title) {
    wxMessageDialog dialog(parent, message, title, wxOK | wxICON_ERROR);
    dialog.SetOKLabel(_("Close"));
    dialog.ShowModal();
}

}  // namespace

// The order must match the members of WindowDialogs, which are filled by position.
WindowDialogs toolkit_dialogs() { return {ask_save, choose_file, show_error}; }
