#include "workbench/window/panel_frame.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "workbench/window/panel_probe.h"
#include "hostside/drive/gui_pump.h"

PanelFrame::PanelFrame(const wxString& title) {
    frame_ = new wxFrame(nullptr, wxID_ANY, title);
    host_window_ = new wxPanel(frame_, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(host_window_, 1, wxEXPAND | wxALL, 6);
    frame_->SetSizer(sizer);
}

// Deleted at once rather than with Destroy(): without a main loop no idle
// time would come to delete it.
PanelFrame::~PanelFrame() { delete frame_; }

void PanelFrame::fit_and_show() {
    host_window_->Layout();
    frame_->Layout();
    frame_->Fit();
    frame_->Move(0, 0);
    frame_->Show();
    // A capture straight after Show() is one flat colour.
    pump_events(300);
    // Label widths settle once the fonts are realised: measure again and fit.
    for (wxWindow* child : host_window_->GetChildren()) child->InvalidateBestSize();
    host_window_->InvalidateBestSize();
    frame_->Layout();
    frame_->Fit();
    pump_events(50);
    frame_->Refresh();
    frame_->Update();
    pump_events(100);
}
