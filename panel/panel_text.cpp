/*
 * Makes display texts: the instance's translator is used if present, and a number is filled into a
 * format by scanning it.
 */
#include "panel_text.h"

#include "qeltwx.h"
#include "plugin/host_records.h"

wxString translated(const HostInstance& instance, const wxString& text) {
    return instance.translator ? instance.translator->translate(text) : text;
}

wxString with_number(const wxString& format, int number) {
    wxString result;
    bool filled = false;
    for (auto it = format.begin(); it != format.end(); ++it) {
        const auto next = it + 1;
        if (*it == '%' && next != format.end()) {
            if (*next == '%') {
                result += '%';
                it = next;
                continue;
            }
            // Only the first %d is filled; a later one is copied as it stands.
            if (*next == 'd' && !filled) {
                result << number;
                filled = true;
                it = next;
                continue;
            }
        }
        result += *it;
    }
    // "Bit" with 4 gives "Bit 4".
    if (!filled) result << ' ' << number;
    return result;
}
