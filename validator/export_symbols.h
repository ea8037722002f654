// The twelve exports as the library's file declares them: each must be a
// function (or an indirect function) defined in its dynamic symbol table.
// dlsym alone finds data of those names just as well.
#pragma once

#include <string>
#include <vector>

// Empty when all twelve are functions; else one line per export that is not,
// or a single line saying why the file could not be read.
std::vector<std::string> export_symbol_problems(const std::string& path);
