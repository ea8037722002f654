// Where the workbench finds the plug-in and the message catalogs: next to the
// executable in the build tree, or in the installed prefix around it.
#pragma once

#include <string>

// Folder of the running executable (from /proc/self/exe), without the slash.
std::string executable_dir();

// The plug-in of the build tree if it exists there, else the installed one.
std::string workbench_plugin_path();

// The folder holding <lang>/LC_MESSAGES/<domain>.mo, found the same way.
std::string workbench_locale_dir();
