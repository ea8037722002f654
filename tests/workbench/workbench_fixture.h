// Shared by the workbench suites: scratch files, fixture images, and running
// the built vaxo-workbench as a user would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/plugin_loader.h"
#include "workbench/commands/command_line.h"
#include "hostside/formats/image_layout.h"

using Bytes = std::vector<uint8_t>;

// A folder of its own for each test, removed at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

Bytes read_file(const std::string& path);

// An image of `version` holding exactly the bytes that version needs, made
// from a version 7 image of `fields` (name, index, value).
struct FieldValue {
    const char* name;
    int index;
    int64_t value;
};
Bytes make_image(int version, std::initializer_list<FieldValue> fields, size_t size = 0);

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built executable with `args`; with `headless` the display is
// taken away, as on a machine without one. The language comes from `lang`
// (LANG; LANGUAGE, LC_ALL and LC_MESSAGES are cleared), English by default.
// With `stdout_file` the results go there instead of into ProgramRun::out
// (/dev/full for a disk that is full).
// `redirections` go after the capturing ones, e.g. ">&-" to start it
// without a standard output.
ProgramRun run_workbench(const std::vector<std::string>& args, bool headless = true,
                         const std::string& lang = "C.UTF-8", const std::string& stdout_file = "",
                         const std::string& redirections = "");

// The first line of a text, without its line break.
std::string first_line(const std::string& text);

// The object of `document["fields"]` whose "name" is `name` (null if none).
nlohmann::json json_field(const nlohmann::json& document, const std::string& name);

// Options for an in-process command, with the plug-in of this build.
Options options_for(const std::string& command, std::vector<std::string> args = {});
