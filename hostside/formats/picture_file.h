// Pictures (screenshots) in the format their file name's extension names,
// through wxImage's handlers; an extension no handler writes is refused
// before anything is written, so "x.jpg" never holds PNG bytes.
#pragma once

#include <string>

class wxImage;

// Writes `image` to `path` atomically (output_file.h). The image handlers
// must be registered (wxInitAllImageHandlers). False with `error` set.
bool save_picture(const wxImage& image, const std::string& path, std::string& error);

// The check save_picture makes first, for callers that want to refuse a
// name before they make the picture.
bool check_picture_path(const std::string& path, std::string& error);

// The extensions save_picture accepts, for messages: "bmp, jpeg, jpg, png, ...".
std::string picture_extensions();
