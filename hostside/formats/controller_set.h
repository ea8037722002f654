// The scanner controllers a workbench session reports to the plug-in: read
// from an INI file (ini_text.h), or the built-in set of three.
//
// Format:
//   [Scanner A]                  one group per controller; the name is a label
//   index = 0                    controller index 0..8, each at most once
//   outputs = OUT_LASER1_VALUE OUT_DIGITAL8_1    capabilities, OUT_* names
//   occupied = OUT_DIGITAL8_1:0x03 OUT_ANALOG10_6:0x3FF   up to 12 entries
// Names and entries are separated by blanks, commas or '|'; masks are
// decimal or 0x-hexadecimal 32-bit numbers. A file without groups is an error.
#pragma once

#include <string>
#include <vector>

#include <vaxo/host_records.h>
#include "hostside/formats/ini_text.h"

struct Controller {
    std::string label;
    ControllerConfig config;  // taken (config_flags bit 0 set), zero elsewhere
};

using ControllerSet = std::vector<Controller>;

// Three controllers that together offer every output kind and occupy a few
// bits, so the panel shows every section and the availability rules show.
ControllerSet builtin_controllers();

// Reads a controller file. False with `error` naming the file, the line and
// group, and the problem; `set` is then as it was.
bool load_controller_file(const std::string& path, ControllerSet& set, std::string& error);
// The same for a file's text already read; `path` names it in the error.
bool parse_controller_text(const std::string& text, const std::string& path, ControllerSet& set, std::string& error);

// Checks one entry of a controller group (its key and value), and one group
// as a controller on its own, as a reader does before the rest of the file
// is read.
bool check_controller_entry(const IniDocument& document, const IniGroup& group, const IniEntry& entry,
                            std::string& error);
bool check_controller_group(const IniDocument& document, const IniGroup& group, size_t label_at, std::string& error);

// Reads `groups` of a parsed file as controllers, in their order; a label is
// a group's name from `label_at` on (a job's groups are "controllers/LABEL").
bool read_controllers(const IniDocument& document, const std::vector<const IniGroup*>& groups, size_t label_at,
                      ControllerSet& set, std::string& error);

// The groups of `set` as the reader above takes them, each name after `prefix`.
std::string controller_groups_text(const ControllerSet& set, const std::string& prefix = "");
