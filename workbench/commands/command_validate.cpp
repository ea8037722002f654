// validate: the host-contract checks of the validator library, on the
// workbench's plug-in or any other library of this interface.
#include <chrono>
#include <cstdlib>
#include <random>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "validator/check_child.h"
#include "validator/memcheck.h"
#include "validator/reports.h"
#include "validator/validation.h"
#include "workbench/commands/commands.h"
#include "workbench/commands/validate_options.h"
#include "hostside/host/install_paths.h"

int command_validate(const Options& options, std::ostream& out, std::ostream& err) {
    ValidateOptions given;
    std::string problem;
    if (!read_validate_options(options, given, problem)) {
        err << "vaxo-workbench: validate: " << problem << "\n";
        return 2;
    }
    if (!given.run_child.empty()) {  // this process is one check run under valgrind
        CheckRequest request;
        int channel_fd = -1;
        std::string token;
        if (!decode_child_request(given.run_child, request, channel_fd, token)) return 2;
        return run_check_in_this_process(request, channel_fd, token);
    }
    if (given.memcheck && !memcheck_available(problem)) {
        err << "vaxo-workbench: validate: " << problem << "\n";
        return 2;
    }
    ValidateConfig config;
    config.plugin = given.plugin.empty() ? workbench_plugin_path() : given.plugin;
    config.against = given.against;
    config.seed = given.has_seed ? given.seed
                                 : (std::random_device{}() ^
                                    static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    config.repeat = given.repeat;
    config.level = given.level;
    config.only = given.only;
    config.skip_gui = given.skip_gui;
    config.timeout_seconds = given.timeout_seconds;
    config.jobs = given.jobs;
    config.memory_limit_mib = given.memory_limit_mib;
    config.memcheck = given.memcheck;
    for (std::string* library : {&config.plugin, &config.against}) {
        struct stat info;
        if (library->empty()) continue;
        if (stat(library->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            err << "vaxo-workbench: validate: " << *library << ": no such library file\n";
            return 2;
        }
        // The replay lines name the file the checks ran on, wherever they are typed.
        if (char* resolved = realpath(library->c_str(), nullptr)) {
            *library = resolved;
            std::free(resolved);
        }
    }

    // The library compared with must be one of this interface, or no step
    // of a comparison means anything.
    if (!config.against.empty()) {
        const std::string why = library_problem(config.against, config.timeout_seconds);
        if (!why.empty()) {
            err << "vaxo-workbench: validate: --against " << config.against << ": " << why << "\n";
            return 2;
        }
    }
    if (!given.json) {
        print_header(out, config);
        out.flush();
    }
    const ValidationReport report = run_validation(config, [&](const CheckResult& result) {
        if (given.json) return;
        print_check(out, config, result);
        out.flush();
    });
    // A path of bytes that are no UTF-8 is shown with replacement characters, not a crash.
    if (given.json) out << report_json(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    else out << summary_line(report) << "\n";
    if (!given.junit_file.empty()) {
        std::string error;
        if (!write_junit(report, given.junit_file, error)) {
            err << "vaxo-workbench: " << error << "\n";
            return 1;
        }
    }
    return report.failed == 0 ? 0 : 1;
}
