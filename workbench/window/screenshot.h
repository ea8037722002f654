// A picture of a shown window, as the X server draws it.
#pragma once

#include <string>

class wxWindow;

// Writes the window's client area in the format the extension of `path`
// names (picture_file.h). The window must be shown and lie on the screen;
// `error` names the file when writing fails.
bool save_window_picture(wxWindow* window, const std::string& path, std::string& error);
