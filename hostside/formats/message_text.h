#pragma once

#include <initializer_list>
#include <string>

#include <wx/string.h>
#include <wx/translation.h>

// A message about a file in the user's language. `text` comes marked with
// _() so that it reaches the catalog; its %1, %2, ... are then replaced by
// `values` (file names, numbers, the bytes found), which are never
// translated. Without a catalog the English text comes back unchanged.
std::string message_text(const wxString& text, std::initializer_list<std::string> values = {});
