// What every subcommand that talks to the plug-in sets up: the library, the
// translator, the controller set and the host side of the contract.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workbench/commands/command_line.h"
#include "hostside/formats/controller_set.h"
#include "hostside/formats/image_file.h"
#include <vaxo/qeltwx.h>
#include "hostside/host/plugin_host.h"
#include "hostside/host/plugin_library.h"

struct Session {
    std::unique_ptr<PluginLibrary> library;
    qeltTranslator translator;
    std::unique_ptr<PluginHost> host;  // controllers already reported
    ~Session();
};

// Loads the plug-in (--plugin or the default), the panel language (--lang)
// and the controllers (--controllers or the built-in set), and reports them.
// `controllers`, when given, is reported instead of what the options name.
bool open_session(const Options& options, Session& session, std::string& error,
                  const ControllerSet* controllers = nullptr);

// The controller set the options name.
bool options_controllers(const Options& options, ControllerSet& set, std::string& error);
