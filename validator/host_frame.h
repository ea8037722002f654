// The host's windows for the checks that build a panel: a frame holding the
// window the plug-in builds into, beside a control of the host's own.
#pragma once

#include <string>

class wxFrame;
class wxPanel;
class wxButton;
class wxWindow;

class HostFrame {
public:
    HostFrame();
    ~HostFrame();  // destroys the frame, the panel's controls with it
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    wxFrame* frame() const { return frame_; }
    wxPanel* host_window() const { return host_window_; }
    wxButton* sibling() const { return sibling_; }

    // What the host removes after vaxo_reset_gui: the plug-in's controls.
    void destroy_panel_controls(wxWindow* keep = nullptr);

private:
    wxFrame* frame_;
    wxPanel* host_window_;
    wxButton* sibling_;
};
