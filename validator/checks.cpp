/*
 * Holds the table of checks and finds a row by its exact name. A row ties that name to the
 * function to run, to whether the GUI must start first, and to the figures a finished run reports.
 */
#include "validator/checks.h"

// The figure names must match what the function passes to CheckContext::figure. The name "exports"
// is also compared in run_check_in_this_process, where a library that does not load fails that
// check but skips the others, so renaming the row changes that outcome.
const CheckInfo kChecks[] = {
    {"exports", "every export resolves and is a function in the dynamic symbol table", false, check_exports,
     "exports"},
    {"element_type", "name, description and both icons, new objects on every call", true, check_element_type,
     "calls"},
    {"lifecycle", "create, select, deselect, reset, rebuild and delete in random orders", true, check_lifecycle,
     "sequences,operations,panel_builds"},
    {"failed_create", "a create that runs out of memory, then a create that works", false, check_failed_create,
     "creates_refused"},
    {"several_elements", "elements alive at once disturb none another", true, check_several_elements,
     "elements,edits,loads,packets,deletes"},
    {"round_trip", "save, load into a fresh element, save again: byte for byte", false, check_round_trip, "records"},
    {"versions", "images of every version against references from the format's table", false, check_versions,
     "images"},
    {"truncation", "every short image and 1 MiB blocks: no stale byte", false, check_truncation,
     "prefixes,blocks_1MiB"},
    {"packets", "refusal, release, current record, several out at once", false, check_packets, "packets,out_at_once"},
    {"packet_locales", "packets in the C, C.UTF-8 and de_DE.UTF-8 locales", false, check_packet_locales, "packets"},
    {"panel_events", "random panel events with the record's invariants after each", true, check_panel_events,
     "user_actions,host_actions,rebuilds"},
    {"locale_and_children", "the process locale and the host window's other children unchanged", true,
     check_locale_and_children, "actions"},
};
// Computed from the table, so a new row needs no count changed by hand.
const int kCheckCount = sizeof kChecks / sizeof kChecks[0];

const CheckInfo* find_check(const std::string& name) {
    for (const CheckInfo& check : kChecks)
        if (name == check.name) return &check;
    return nullptr;
}
