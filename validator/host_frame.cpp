/*
 * Builds a top-level wxWidgets frame with a panel that takes the spare room and a button below it,
 * and clears the panel's children on request. The frame owns both, so deleting it ends them too.
 */
#include "validator/host_frame.h"

#include <vector>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

HostFrame::HostFrame() {
    frame_ = new wxFrame(nullptr, wxID_ANY, "vaxo-workbench validate");
    host_window_ = new wxPanel(frame_, wxID_ANY);
    sibling_ = new wxButton(frame_, wxID_ANY, "Host's own button");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(host_window_, 1, wxEXPAND);
    sizer->Add(sibling_, 0);
    frame_->SetSizer(sizer);
    frame_->SetSize(900, 1100);
    frame_->Show();
}

// Deleted at once: no main loop runs to delete it later.
HostFrame::~HostFrame() { delete frame_; }

void HostFrame::destroy_panel_controls(wxWindow* keep) {
    // Deleting a child takes it out of the list GetChildren returns, so the children are gathered
    // first and deleted afterwards.
    std::vector<wxWindow*> doomed;
    for (wxWindow* child : host_window_->GetChildren())
        if (child != keep) doomed.push_back(child);
    for (wxWindow* child : doomed) delete child;
}
