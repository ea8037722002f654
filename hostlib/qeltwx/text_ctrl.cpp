/*
 * Builds a text control, adding wxTE_READONLY to the caller's style when read_only is set.
 */
#include <vaxo/qeltwx.h>

qeltTextCtrl::qeltTextCtrl(wxWindow* parent, int id, wxString value, const wxPoint& pos,
                           const wxSize& size, int style, bool read_only)
    : wxTextCtrl(parent, id, value, pos, size, style | (read_only ? wxTE_READONLY : 0)) {}
