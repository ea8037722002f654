// The element type's two icons: a dark-blue box open on its right, with an arrow
// leaving it; light-blue pixels smooth the arrow's slanted edges.
#pragma once

class wxBitmap;

extern const char* const kLargeIconXpm[];  // 25 x 25
extern const char* const kSmallIconXpm[];  // 15 x 15

// A new bitmap of the XPM image, owned by the caller; null when memory runs out.
wxBitmap* make_icon(const char* const* xpm);
