/*
 * Gives the suites two ways to the workbench: running the built program through the shell, and
 * preparing options and images for calls inside the test process. A run sends its output to
 * temporary files, which are read back and removed before the result is returned. Images start as
 * the default one, are changed by field name, encoded, then given a version and a length. A
 * ScratchDir has to outlive the runs that use its files, because its destructor deletes the
 * folder.
 */
#include "tests/workbench/workbench_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Inside single quotes the shell cannot escape a quote, so each one closes the string, adds \' and
// opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string pattern = testing::TempDir() + "vaxo-wb-XXXXXX";
    // mkdtemp fills in the X's in place, so `pattern` then holds the real name. If it fails, the
    // shared temporary folder is used.
    path_ = mkdtemp(pattern.data()) ? pattern : testing::TempDir();
}

ScratchDir::~ScratchDir() {
    const std::string command = "rm -rf " + shell_quote(path_);
    // The marker in the name keeps the shared fallback folder from being deleted.
    if (path_.find("vaxo-wb-") != std::string::npos) (void)std::system(command.c_str());
}

std::string ScratchDir::write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file(name);
}

std::string ScratchDir::write(const std::string& name, const std::string& text) const {
    return write(name, Bytes(text.begin(), text.end()));
}

Bytes read_file(const std::string& path) {
    const std::string text = slurp(path);
    return Bytes(text.begin(), text.end());
}

Bytes make_image(int version, std::initializer_list<FieldValue> fields, size_t size) {
    DecodedImage image = default_image();
    for (const FieldValue& field : fields) find_field(image, field.name)->values.at(field.index) = field.value;
    Bytes bytes = encode_image(image);
    // The version goes in high byte first: 7 is 00 07. The other bytes keep the default image's
    // layout; resize then cuts the tail, or adds zeros for a larger `size`.
    bytes[0] = static_cast<uint8_t>(static_cast<uint16_t>(version) >> 8);
    bytes[1] = static_cast<uint8_t>(version);
    bytes.resize(size ? size : minimum_image_length(version));
    return bytes;
}

ProgramRun run_workbench(const std::vector<std::string>& args, bool headless, const std::string& lang,
                         const std::string& stdout_file, const std::string& redirections) {
    char out_name[] = "/tmp/vaxo-wb-out-XXXXXX";
    char err_name[] = "/tmp/vaxo-wb-err-XXXXXX";
    close(mkstemp(out_name));
    close(mkstemp(err_name));
    std::string command = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES ";
    if (headless) command += "-u DISPLAY -u WAYLAND_DISPLAY ";
    command += "LANG=" + shell_quote(lang) + " ";
    command += shell_quote(VAXO_WORKBENCH_EXE);
    for (const std::string& arg : args) command += " " + shell_quote(arg);
    command += " >" + shell_quote(stdout_file.empty() ? out_name : stdout_file) + " 2>" + err_name;
    // The shell applies redirections from left to right, so these override the capturing ones.
    if (!redirections.empty()) command += " " + redirections;
    ProgramRun run;
    const int raw = std::system(command.c_str());
    // -1 also covers a shell that could not be started.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(out_name);
    run.err = slurp(err_name);
    std::remove(out_name);
    std::remove(err_name);
    return run;
}

Options options_for(const std::string& command, std::vector<std::string> args) {
    Options options;
    options.command = command;
    options.args = std::move(args);
    options.plugin_path = default_plugin_path();
    return options;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

nlohmann::json json_field(const nlohmann::json& document, const std::string& name) {
    for (const nlohmann::json& field : document.at("fields"))
        if (field.at("name") == name) return field;
    return nullptr;
}
