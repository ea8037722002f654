// Numbers in translated texts. A translated text is never used as a printf
// format: "%1", "%2" are replaced, so a catalog cannot decide what is read.
#pragma once

#include <initializer_list>
#include <string>

#include <wx/string.h>

wxString with_values(const wxString& text, std::initializer_list<wxString> values);

// Bytes that name a file or carry a message shown to the user: UTF-8 as it
// is, and a byte that is not UTF-8 (a name the file system took in another
// encoding) as an octal escape such as "\\351", so that the name still
// shows instead of the whole text coming out empty.
wxString shown_bytes(const std::string& bytes);

// The bytes of a file name a file dialog chose, as the file system takes them.
std::string chosen_path(const wxString& path);
