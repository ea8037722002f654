/*
 * Builds the tab's text in one pass over the set: a heading, a line of offers, then one line for
 * each occupied entry in use.
 */
#include "workbench/window/controllers_text.h"

#include <wx/intl.h>

#include "hostside/formats/output_names.h"
#include "workbench/window/window_text.h"

wxString controllers_text(const ControllerSet& set) {
    wxString out;
    for (const Controller& controller : set) {
        const ControllerConfig& c = controller.config;
        // The number shown is the index plus one: index 0 reads "1 (index 0, ...)".
        out += with_values(_("%1 %2 (index %3, %4)"),
                           {_("Scanner Controller"), wxString::Format("%d", c.controller_index + 1),
                            wxString::Format("%d", c.controller_index), wxString::FromUTF8(controller.label)}) +
               "\n";
        wxString offers;
        for (const OutputName* row : outputs_in(c.capability_flags))
            offers += (offers.empty() ? "" : ", ") + wxString(row->name);
        out += "  " + _("offers:") + " " + (offers.empty() ? _("nothing") : offers) + "\n";
        for (int i = 0; i < kOccupiedEntries; ++i) {
            // A zero entry is skipped, not taken as the end, so later entries still show.
            if (!c.occupied_output[i]) continue;
            const OutputName* row = find_output(c.occupied_output[i]);
            wxString line = with_values(_("%1 bits 0x%2"), {wxString::FromUTF8(row ? row->name : flag_names(c.occupied_output[i])),
                                                           wxString::Format("%X", c.occupied_bits[i])});
            // The mask must be nonzero, or the comparison would hold for any bits. With mask 0xFF,
            // bits 0xFF match and 0x0F does not.
            if (row && row->width_mask && (c.occupied_bits[i] & row->width_mask) == row->width_mask)
                line += " " + _("(all of it)");
            out += "  " + _("occupied:") + " " + line + "\n";
        }
        out += "\n";
    }
    return out;
}
