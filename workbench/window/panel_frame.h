// A top-level frame holding the host window the plug-in builds its panel
// into, for the commands that show the panel without the whole workbench.
#pragma once

#include <wx/string.h>

class wxFrame;
class wxPanel;

class PanelFrame {
public:
    explicit PanelFrame(const wxString& title);
    ~PanelFrame();  // destroys the frame and with it the panel's controls
    PanelFrame(const PanelFrame&) = delete;
    PanelFrame& operator=(const PanelFrame&) = delete;

    wxPanel* host_window() const { return host_window_; }
    wxFrame* frame() const { return frame_; }

    // Sizes the frame to the panel, shows it at the screen's corner and lets
    // it paint.
    void fit_and_show();

private:
    wxFrame* frame_;
    wxPanel* host_window_;
};
