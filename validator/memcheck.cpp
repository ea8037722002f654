/*
 * Runs a check under valgrind by replacing the current process with valgrind running this same
 * executable. The request travels as one JSON argument, written by encode_child_request and turned
 * back by decode_child_request, together with the number of the message pipe and the run's token.
 * The process id and the open message pipe survive the exec, so whoever started the process can go
 * on waiting for it and reading its messages.
 */
#include "validator/memcheck.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "validator/check_context.h"
#include "validator/child_messages.h"
#include "hostside/host/sanitizers.h"

namespace {

// Exit status of valgrind when it found an error; no check run uses it.
constexpr int kMemcheckErrorStatus = 97;

std::string executable() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Installed beside the program's data, or in the source tree of a build.
std::string suppressions_file() {
    const std::string exe = executable();
    // For "/opt/bin/tool" this gives "/opt/bin/../share/vaxo-workbench/memcheck.supp".
    const std::string installed = exe.substr(0, exe.rfind('/')) + "/../share/vaxo-workbench/memcheck.supp";
    return exists(installed) ? installed : std::string(VAXO_MEMCHECK_SUPPRESSIONS);
}

std::string find_valgrind() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/valgrind";
        // An empty PATH entry is skipped: "/a::/b" tries /a/valgrind and /b/valgrind only.
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The library path may hold any bytes: it travels as hexadecimal.
std::string from_hex(const std::string& hex) {
    std::string out;
    // Two digits make one byte, so "2f61" becomes "/a".
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

bool memcheck_available(std::string& error) {
    if (!find_valgrind().empty()) return true;
    error = "--memcheck needs valgrind (apt-get install valgrind)";
    return false;
}

// request.check must not be null. The path goes through hex because dump throws on a string that
// is not valid UTF-8.
std::string encode_child_request(const CheckRequest& request, int channel_fd, const std::string& token) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(request.library.data());
    return nlohmann::json{{"check", request.check->name}, {"library", hex_of(bytes, request.library.size())},
                          {"seed", request.seed},         {"level", request.level},
                          {"tracing", request.tracing},   {"fd", channel_fd},
                          {"token", token}}
        .dump();
}

bool decode_child_request(const std::string& text, CheckRequest& request, int& channel_fd, std::string& token) {
    // With exceptions switched off, malformed text gives a discarded value. Missing keys and wrong
    // types throw from at and get below, and are caught there; the request may then be partly
    // filled.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return false;
    try {
        request.check = find_check(json.at("check").get<std::string>());
        request.library = from_hex(json.at("library").get<std::string>());
        request.seed = json.at("seed").get<uint64_t>();
        request.level = json.at("level").get<int>();
        request.tracing = json.at("tracing").get<bool>();
        request.memory_limit_mib = 0;  // valgrind's own allocator takes the address space
        channel_fd = json.at("fd").get<int>();
        token = json.at("token").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    // A check name that find_check does not know makes the request invalid.
    return request.check != nullptr;
}

int run_check_under_memcheck(const CheckRequest& request, int channel_fd, const std::string& token) {
    // The message pipe stays open across the exec; nothing else of ours does.
    fcntl(channel_fd, F_SETFD, 0);
    const std::string valgrind = find_valgrind();
    // With --quiet valgrind prints little besides its errors, and --exit-on-first-error needs a
    // nonzero --error-exitcode to go with it.
    const std::vector<std::string> arguments = {
        valgrind, "--tool=memcheck", "--quiet", "--exit-on-first-error=yes",
        "--error-exitcode=" + std::to_string(kMemcheckErrorStatus), "--num-callers=12",
        "--suppressions=" + suppressions_file(), executable(), "validate", "--run-child",
        encode_child_request(request, channel_fd, token)};
    std::vector<char*> argv;
    // The pointers refer into the strings of arguments, which must stay unchanged until execv.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // execv returns only on failure, so the lines below run just when valgrind was not found or
    // could not be started.
    if (!valgrind.empty()) execv(valgrind.c_str(), argv.data());
    MessageChannel(channel_fd, token).fail(std::string("cannot run valgrind: ") + std::strerror(errno));
    return 127;
}
