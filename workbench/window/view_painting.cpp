/*
 * Converts a scrolled view's update area to drawing coordinates and picks the shorter way to draw
 * a text.
 */
#include "workbench/window/view_painting.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/scrolwin.h>

wxRect area_to_paint(const wxScrolledWindow& view) {
    wxRect area = view.GetUpdateClientRect();
    area.SetPosition(view.CalcUnscrolledPosition(area.GetPosition()));
    return area;
}

void draw_text(wxDC& dc, const wxString& text, int x, int y) {
    wxGraphicsContext* context = dc.GetGraphicsContext();
    // Empty texts and those with line breaks stay with the DC.
    if (!context || text.empty() || text.find('\n') != wxString::npos) {
        dc.DrawText(text, x, y);
        return;
    }
    context->DrawText(text, x, y);
}
