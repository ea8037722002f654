/*
 * Saves a wxImage in the format its file extension names. The extension picks one of the image
 * handlers registered with wxWidgets, so these must be registered before any call here. The
 * picture is encoded in memory first and then handed to write_file_atomic, so a failed encoding
 * leaves an existing file untouched. The path check and the save share one lookup and therefore
 * accept the same extensions.
 */
#include "hostside/formats/picture_file.h"

#include <algorithm>
#include <set>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "hostside/formats/output_file.h"

namespace {

std::string extension_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension. A name ending in
    // a dot yields an empty one too, and the caller treats both alike.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    wxString extension = wxString::FromUTF8(path.substr(dot + 1));
    return extension.Lower().utf8_string();
}

// Handlers that can save; GIF, ANI and a few others only read in wxWidgets 3.2.
bool writes(wxImageHandler* handler) {
    const wxBitmapType type = handler->GetType();
    return type != wxBITMAP_TYPE_GIF && type != wxBITMAP_TYPE_ANI && type != wxBITMAP_TYPE_IFF;
}

// Expects the extension in lower case, as extension_of returns it; only the handler's side is
// lowered here. The first match in list order wins, and the handler stays owned by wxImage.
wxImageHandler* handler_for(const std::string& extension) {
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (!writes(handler)) continue;
        if (handler->GetExtension().Lower() == wxString::FromUTF8(extension)) return handler;
        for (const wxString& alternative : handler->GetAltExtensions())
            if (alternative.Lower() == wxString::FromUTF8(extension)) return handler;
    }
    return nullptr;
}

// Sets error only when it returns null, telling a path without an extension from one whose
// extension has no writing handler.
wxImageHandler* handler_for_path(const std::string& path, std::string& error) {
    const std::string extension = extension_of(path);
    wxImageHandler* handler = extension.empty() ? nullptr : handler_for(extension);
    if (!handler)
        error = path + ": " +
                (extension.empty() ? std::string("no extension to choose a picture format by")
                                   : "'." + extension + "' is not a picture format this program writes") +
                " (" + picture_extensions() + ")";
    return handler;
}

}  // namespace

std::string picture_extensions() {
    // The set sorts the names and drops an extension that several handlers share.
    std::set<std::string> names;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (!writes(handler)) continue;
        names.insert(handler->GetExtension().Lower().utf8_string());
        for (const wxString& alternative : handler->GetAltExtensions()) names.insert(alternative.Lower().utf8_string());
    }
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

bool check_picture_path(const std::string& path, std::string& error) { return handler_for_path(path, error); }

namespace {

// A Windows icon or cursor holds at most 256 x 256 pixels: the picture is
// scaled to fit that square, kept in its proportions, on a transparent ground.
wxImage as_icon(const wxImage& picture) {
    constexpr int kSide = 256;
    // The cap of 1.0 keeps small pictures at their size. A 1024 x 512 picture gets 0.25, becomes
    // 256 x 128 and is pasted at (0, 64).
    const double scale = std::min(1.0, std::min(double(kSide) / picture.GetWidth(), double(kSide) / picture.GetHeight()));
    // A very flat picture would round down to nothing: 1024 x 2 scales to a height of 0.5, which
    // becomes 0 and is raised to 1.
    const wxSize size(std::max(1, int(picture.GetWidth() * scale)), std::max(1, int(picture.GetHeight() * scale)));
    wxImage scaled = picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    if (!scaled.HasAlpha()) scaled.InitAlpha();
    wxImage icon(kSide, kSide);
    icon.InitAlpha();
    // InitAlpha starts an image without a mask fully opaque, so the ground has to be cleared
    // before the picture is pasted on it.
    std::fill_n(icon.GetAlpha(), kSide * kSide, 0);
    icon.Paste(scaled, (kSide - size.x) / 2, (kSide - size.y) / 2);
    return icon;
}

}  // namespace

bool save_picture(const wxImage& image, const std::string& path, std::string& error) {
    wxImageHandler* handler = handler_for_path(path, error);
    if (!handler) return false;
    wxLogNull quiet;  // the message goes to the caller
    wxMemoryOutputStream stream;
    // Only these two formats have the size limit, so other formats get the image as it is.
    const bool icon = handler->GetType() == wxBITMAP_TYPE_ICO || handler->GetType() == wxBITMAP_TYPE_CUR;
    if (!(icon ? as_icon(image) : image).SaveFile(stream, handler->GetType())) {
        error = path + ": cannot encode the picture as " + handler->GetName().utf8_string();
        return false;
    }
    const size_t size = stream.GetLength();
    std::string bytes(size, '\0');
    stream.CopyTo(&bytes[0], size);
    return write_file_atomic(path, bytes, error);
}
