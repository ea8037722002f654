/*
 * Translates label texts through the host and puts numbers into them by scanning for the
 * placeholder character by character.
 */
#include "plugin/panel/panel_text.h"

#include <string>

#include <vaxo/qeltwx.h>
#include <vaxo/host_records.h>

wxString translated(const HostInstance& instance, const wxString& text) {
    return instance.translator ? instance.translator->translate(text) : text;
}

wxString decimal(int number) { return wxString(std::to_wstring(number)); }

wxString with_number(const wxString& format, int number) {
    wxString result;
    bool filled = false;
    for (auto it = format.begin(); it != format.end(); ++it) {
        const auto next = it + 1;
        if (*it == '%' && next != format.end()) {
            if (*next == '%') {
                result += '%';
                // Steps over the second '%'; otherwise "%%d" would have it taken for a
                // placeholder.
                it = next;
                continue;
            }
            // Only the first placeholder is filled: "%d/%d" with 3 gives "3/%d".
            if (*next == 'd' && !filled) {
                result += decimal(number);
                filled = true;
                it = next;
                continue;
            }
        }
        result += *it;
    }
    if (!filled) result += ' ' + decimal(number);
    return result;
}
