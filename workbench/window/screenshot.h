// A picture of a shown window, as the X server draws it.
#pragma once

#include <string>

class wxWindow;

// Writes the window's client area as a PNG. The window must be shown and lie
// on the screen; `error` names the file when writing fails.
bool save_window_png(wxWindow* window, const std::string& path, std::string& error);
