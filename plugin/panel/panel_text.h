// The panel's visible texts. Label texts go through the host's translator; the
// translated numbered labels are filled in by replacing their placeholder, never
// by handing a translated text to a printf-style format: a translation comes from
// outside and must not decide which arguments get read.
#pragma once

#include <wx/string.h>

struct HostInstance;

// The host's translation of `text`, or `text` itself when the element has no
// translator.
wxString translated(const HostInstance& instance, const wxString& text);

// The number in decimal digits. Not through wxString's printf family, which
// assigns its result in a destructor: out of memory there ends the process
// instead of throwing.
wxString decimal(int number);

// `format` with its first "%d" replaced by `number` and each "%%" shown as "%";
// every other '%' stands as it is. A format without "%d" gets the number
// appended after a blank, so numbered labels stay told apart.
wxString with_number(const wxString& format, int number);
