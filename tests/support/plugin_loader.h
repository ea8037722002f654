// The plug-in as the tests load it: with dlopen and its twelve exports, through
// the same loader the workbench uses.
#pragma once

#include <string>

#include "hostside/host/plugin_library.h"

using PluginExports = VaxoExports;

class LoadedPlugin : public PluginLibrary {
public:
    using PluginLibrary::PluginLibrary;
    const PluginExports& operator*() const { return exports(); }
    const PluginExports* operator->() const { return &exports(); }
};

// The plug-in built with this tree (VAXO_PLUGIN in the environment overrides it).
std::string default_plugin_path();
