#include "workbench/window/window_text.h"

wxString with_values(const wxString& text, std::initializer_list<wxString> values) {
    wxString out = text;
    int n = 1;
    for (const wxString& value : values) out.Replace(wxString::Format("%%%d", n++), value);
    return out;
}
