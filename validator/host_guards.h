// The host's memory as the plug-in gets it in a check run: every HostInstance
// is a copy of the host's, placed at the end of a page of its own with guard
// bytes before it and an inaccessible page after it; every ControllerConfig
// sits in a read-only page. After every call the guards are compared with
// what the host left there, and what changed is the check's failure, named
// by the export, the field and the bytes. A deleted HostInstance's page
// stays, read-only, so a late write into it is caught in every build. The
// refresh callback is checked to come on the GUI thread, for a live element.
#pragma once

#include <functional>
#include <string>

#include "hostside/host/plugin_library.h"

using GuardReport = std::function<void(const std::string& failure)>;

// Installs the guards for this process (once: one check run per process)
// and gives the exports the checks call instead of `real`'s.
const VaxoExports& guard_exports(const VaxoExports& real, GuardReport report);

// Compares every guard now; `where` names the moment (a user action, the
// end of the run) for what changed outside any call. No-op without guards.
void check_guards(const std::string& where);
