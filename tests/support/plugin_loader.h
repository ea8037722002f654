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

// A copy of that plug-in, under its own file name in a new folder of the
// test's scratch folder. dlopen loads a file it has not seen before afresh, so
// the copy starts with the globals a new host process sees (the element
// template, for one), whatever an earlier test in the same process did to the
// plug-in it loaded. Once loaded, the copy may be removed: the mapping stays.
std::string fresh_plugin_copy();
void remove_plugin_copy(const std::string& copy);
