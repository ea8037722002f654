// The host-contract checks, as a table of named functions. Each runs in a
// child process of its own (isolation.h) with a fresh copy of the plug-in.
#pragma once

#include "validator/check_context.h"

struct CheckInfo {
    const char* name;
    const char* summary;
    bool needs_gui;  // builds a panel or makes bitmaps: needs a display
    void (*run)(CheckContext& context);
    const char* figures;  // what every complete run reports, comma-separated: a run without them did not finish
};

extern const CheckInfo kChecks[];
extern const int kCheckCount;

const CheckInfo* find_check(const std::string& name);

// The checks, by file.
void check_exports(CheckContext& context);
void check_element_type(CheckContext& context);
void check_lifecycle(CheckContext& context);
void check_failed_create(CheckContext& context);
void check_several_elements(CheckContext& context);
void check_round_trip(CheckContext& context);
void check_versions(CheckContext& context);
void check_truncation(CheckContext& context);
void check_packets(CheckContext& context);
void check_packet_locales(CheckContext& context);
void check_panel_events(CheckContext& context);
void check_locale_and_children(CheckContext& context);
