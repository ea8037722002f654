/*
 * Fills numbered places in translated texts and converts between the toolkit's strings and raw
 * bytes.
 */
#include "workbench/window/window_text.h"

#include <wx/strconv.h>

wxString with_values(const wxString& text, std::initializer_list<wxString> values) {
    wxString out = text;
    int n = 1;
    for (const wxString& value : values) out.Replace(wxString::Format("%%%d", n++), value);
    return out;
}

wxString shown_bytes(const std::string& bytes) {
    static const wxMBConvUTF8 tolerant(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL);
    return wxString(bytes.data(), tolerant, bytes.size());
}

std::string chosen_path(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    // A name whose conversion yields no data comes back as an empty path instead of a null
    // pointer.
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}
