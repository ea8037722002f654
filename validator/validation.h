// A validation run: which checks, on which libraries, with which seed and
// level; each check's runs, their verdicts and figures.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "validator/checks.h"

struct ValidateConfig {
    std::string plugin;   // the library under test
    std::string against;  // empty: no comparison
    uint64_t seed = 0;
    int repeat = 1;
    int level = 3;               // 1 a smoke run .. 10 the full counts
    std::vector<std::string> only;  // empty: every check
    bool skip_gui = false;
    double timeout_seconds = 120;
    int jobs = 1;                // check runs at once, each a child of its own
    int memory_limit_mib = 2048;  // each check run's address space; 0: none (always none under the sanitizers)
    bool memcheck = false;        // each check run under valgrind's memcheck
    std::string program = "vaxo-workbench";  // for the replay lines
};

enum class Verdict { passed, failed, skipped };

struct CheckRun {
    uint64_t seed = 0;
    Verdict verdict = Verdict::passed;
    std::vector<std::string> failures;  // the first few, then a count
    std::string skip_reason;
    std::map<std::string, double> figures;
    double seconds = 0;
    double peak_resident_mib = 0;  // of the check's process
};

struct CheckResult {
    const CheckInfo* info = nullptr;
    std::vector<CheckRun> runs;
    Verdict verdict = Verdict::passed;  // failed if one run failed, skipped if all were
    double seconds = 0;
    double peak_resident_mib = 0;  // the largest of its runs
};

struct ValidationReport {
    ValidateConfig config;
    std::vector<CheckResult> checks;
    int passed = 0, failed = 0, skipped = 0;
    double seconds = 0;
};

// The seed of repetition `index`: the run's seed itself for the first, so a
// replay line with that seed repeats the run exactly.
uint64_t repetition_seed(uint64_t seed, int index);

// Runs the checks the configuration selects, each repetition in a child of
// its own; `progress` hears of every check as it ends.
ValidationReport run_validation(const ValidateConfig& config,
                                const std::function<void(const CheckResult&)>& progress = {});

// The verdict of a check from its runs: failed if one failed, passed only
// if every run passed, skipped otherwise.
Verdict verdict_of(const std::vector<CheckRun>& runs);

// Loads `library` in a child process and checks its twelve exports, as the
// exports check does: empty when it is a plug-in of this interface, else why not.
std::string library_problem(const std::string& library, double timeout_seconds);

// The command line that runs one check again with one seed, with every
// option that changes its outcome.
std::string replay_command(const ValidateConfig& config, const std::string& check, uint64_t seed);

const char* verdict_name(Verdict verdict);

// "3.00": seconds as the reports and the replay lines write them.
std::string seconds_text(double seconds);
