// Painting helpers shared by the window's own views (the hex dump, the
// virtual controller): a view redraws only what the toolkit asked for, and
// draws its texts without measuring them again.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxScrolledWindow;

// The part of `view`'s scrolled area that its paint event must draw, in the
// coordinates the view draws in. Valid inside the paint handler only.
wxRect area_to_paint(const wxScrolledWindow& view);

// `text` at (x, y) in the DC's font and text colour. The toolkit's DC
// measures every text it draws to track a bounding box nobody here reads;
// measuring costs about as much as drawing, so the text goes to the DC's
// graphics context directly where it has one.
void draw_text(wxDC& dc, const wxString& text, int x, int y);
