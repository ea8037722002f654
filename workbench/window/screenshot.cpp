#include "workbench/window/screenshot.h"

#include <algorithm>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "hostside/formats/picture_file.h"
#include "hostside/drive/gui_pump.h"
#include "workbench/window/panel_probe.h"

namespace {

// Copies rows [top, top + height) of the window's client area, which must be
// on the screen at that moment: the X server keeps no pixels of hidden parts.
void copy_band(wxWindow* window, wxMemoryDC& target, int top, int width, int height) {
    wxClientDC source(window);
    target.Blit(0, top, width, height, &source, 0, top);
}

}  // namespace

bool save_window_picture(wxWindow* window, const std::string& path, std::string& error) {
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0) {
        error = path + ": the window has no area to capture";
        return false;
    }
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC target(bitmap);
        wxWindow* top_level = wxGetTopLevelParent(window);
        const wxRect screen = wxDisplay(0u).GetGeometry();
        const int client_top = window->ClientToScreen(wxPoint(0, 0)).y - top_level->GetPosition().y;
        // A panel taller than the screen is taken in bands: the frame is moved
        // up so that each band lies on the screen while it is copied.
        const int band = std::max(100, screen.height - client_top - 20);
        const wxPoint home = top_level->GetPosition();
        for (int top = 0; top < size.y; top += band) {
            if (top > 0) {
                top_level->Move(home.x, home.y - top);
                top_level->Refresh();
                top_level->Update();
                pump_events(200);
            }
            copy_band(window, target, top, size.x, std::min(band, size.y - top));
        }
        if (size.y > band) {
            top_level->Move(home);
            pump_events(50);
        }
    }
    return save_picture(bitmap.ConvertToImage(), path, error);
}
