// Numbers in translated texts. A translated text is never used as a printf
// format: "%1", "%2" are replaced, so a catalog cannot decide what is read.
#pragma once

#include <initializer_list>

#include <wx/string.h>

wxString with_values(const wxString& text, std::initializer_list<wxString> values);
