// User input the panel takes over from the toolkit where the toolkit's own
// handling would lose or change what the element holds: a paste longer than a
// serial field, and the mouse wheel over a spin the user is not working in.
#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "plugin/panel/event_handler.h"
#include "plugin/record/instance_data.h"

namespace {

wxString clipboard_text() {
    wxString text;
    if (!wxTheClipboard->Open()) return text;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = data.GetText();
    }
    wxTheClipboard->Close();
    return text;
}

}  // namespace

// GTK deletes the selection first and then refuses the whole insertion when it
// does not fit the field's limit, which would leave the field empty. A paste
// that does not fit is cut to the characters that do.
void EventHandler::OnSerialPaste(wxClipboardTextEvent& event) {
    auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    const wxString pasted = text ? clipboard_text() : wxString();
    long from = 0, to = 0;
    if (text) text->GetSelection(&from, &to);
    const long kept = text ? text->GetLastPosition() - (to - from) : 0;
    const long room = std::max(0L, static_cast<long>(kSerialTextMax) - kept);
    if (!text || static_cast<long>(pasted.length()) <= room) {
        event.Skip();  // it fits: the toolkit's own paste
        return;
    }
    if (room > 0) text->Replace(from, to, pasted.Left(static_cast<size_t>(room)));
}

// A wheel turned over a spin the user is not in scrolls what holds the panel;
// only the spin with the keyboard focus takes it as steps. GTK would give the
// wheel to the spin under the pointer, so the panel scrolls the host's
// scrolled window itself, by the lines a wheel notch stands for.
void EventHandler::OnSpinWheel(wxMouseEvent& event) {
    auto* spin = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!spin || wxWindow::FindFocus() == spin) {
        event.Skip();
        return;
    }
    for (wxWindow* parent = spin->GetParent(); parent; parent = parent->GetParent()) {
        auto* scrolled = dynamic_cast<wxScrollHelperBase*>(parent);
        if (!scrolled) continue;
        const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
        const int lines = event.GetWheelRotation() / delta * event.GetLinesPerAction();
        int x = 0, y = 0;
        scrolled->GetViewStart(&x, &y);
        if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) scrolled->Scroll(std::max(0, x + lines), -1);
        else scrolled->Scroll(-1, std::max(0, y - lines));
        return;
    }
}
