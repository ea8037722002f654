// The scanner controllers a workbench session reports to the plug-in: read
// from an INI file, or the built-in set of three.
//
// Format (wxFileConfig INI; '#' or ';' start a comment):
//   [Scanner A]                  one group per controller; the name is a label
//   index = 0                    controller index 0..8, each at most once
//   outputs = OUT_LASER1_VALUE OUT_DIGITAL8_1    capabilities, OUT_* names
//   occupied = OUT_DIGITAL8_1:0x03 OUT_ANALOG10_6:0x3FF   up to 12 entries
// Names and entries are separated by blanks, commas or '|'; masks are
// decimal or 0x-hexadecimal 32-bit numbers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "plugin/host_records.h"

class wxFileConfig;

struct Controller {
    std::string label;
    ControllerConfig config;  // taken (config_flags bit 0 set), zero elsewhere
};

using ControllerSet = std::vector<Controller>;

// Three controllers that together offer every output kind and occupy a few
// bits, so the panel shows every section and the availability rules show.
ControllerSet builtin_controllers();

// Reads a controller file. False with `error` naming the file, the line and
// group, and the problem.
bool load_controller_file(const std::string& path, ControllerSet& set, std::string& error);

// Reads the controller groups below `root` ("" for a controller file) of an
// already parsed INI text; `file` and `text` serve the error messages.
bool read_controllers(wxFileConfig& config, const wxString& root, const wxString& text,
                      const std::string& file, ControllerSet& set, std::string& error);

// Writes the set as groups below `root`, in the format read above.
void write_controllers(wxFileConfig& config, const wxString& root, const ControllerSet& set);

// The INI text of a controller file holding `set`.
wxString controller_file_text(const ControllerSet& set);

// Parses INI text into a wxFileConfig after checking that every line is a
// comment, a [group] or a key = value line.
std::unique_ptr<wxFileConfig> parse_ini(const wxString& text, const std::string& file,
                                        std::string& error);
