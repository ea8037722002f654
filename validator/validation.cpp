#include "validator/validation.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "validator/check_child.h"
#include "validator/isolation.h"
#include "validator/trace_compare.h"

namespace {

constexpr size_t kFailuresKept = 5;

struct ChildRun {
    CheckRun run;
    std::vector<TraceStep> steps;
    int last_step = 0;  // the last step reported, traced or not
    std::string last_label;
};

std::string quoted(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_not_of(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./=,:+") == std::string::npos;
    if (plain) return text;
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The last line a child printed, which often says why it died.
std::string last_words(const std::string& output) {
    const size_t end = output.find_last_not_of("\n");
    if (end == std::string::npos) return {};
    const size_t begin = output.rfind('\n', end);
    std::string line = output.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
    if (line.size() > 300) line = line.substr(0, 300) + "...";
    return "; its last output: " + line;
}

std::string describe_end(const ChildOutcome& outcome, int last_step, const std::string& last_label, double timeout) {
    std::string where = last_step ? " after step " + std::to_string(last_step) + " (" + last_label + ")" : "";
    if (outcome.end != ChildOutcome::End::timed_out) where += last_words(outcome.output);
    switch (outcome.end) {
        case ChildOutcome::End::timed_out:
            return "timed out after " + std::to_string(timeout).substr(0, std::to_string(timeout).find('.') + 3) + " s" + where;
        case ChildOutcome::End::signalled:
            return "crashed with " + signal_name(outcome.code) + where;
        case ChildOutcome::End::exited:
            return "exited with status " + std::to_string(outcome.code) + where;
    }
    return {};
}

std::function<int(int)> child_work(const CheckInfo& check, const std::string& library, uint64_t seed,
                                   const ValidateConfig& config, bool tracing) {
    return [&check, library, seed, level = config.level, tracing](int fd) {
        return run_check_in_this_process(check, library, seed, level, tracing, fd);
    };
}

ChildRun read_child(const ChildOutcome& outcome, uint64_t seed, const ValidateConfig& config) {
    ChildRun child;
    CheckRun& run = child.run;
    run.seed = seed;
    run.seconds = outcome.seconds;
    bool done = false;
    int failures = 0;
    for (const std::string& line : outcome.lines) {
        const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
        if (message.is_discarded() || !message.contains("t")) continue;
        const std::string type = message["t"];
        if (type == "fail") {
            ++failures;
            if (message.contains("m") && run.failures.size() < kFailuresKept) run.failures.push_back(message["m"]);
        } else if (type == "fig") {
            run.figures[message["k"].get<std::string>()] = message["v"].get<double>();
        } else if (type == "skip") {
            run.skip_reason = message["m"];
        } else if (type == "step") {
            child.steps.push_back({message["l"], static_cast<StepKind>(message["k"].get<int>()), message["d"]});
            child.last_step = message["n"];
            child.last_label = message["l"];
        } else if (type == "at") {
            child.last_step = message["n"];
            child.last_label = message["l"];
        } else if (type == "done") {
            done = true;
        }
    }
    if (failures > static_cast<int>(run.failures.size()))
        run.failures.push_back(std::to_string(failures - run.failures.size()) + " more failures");
    if (!outcome.sanitizer_report.empty()) run.failures.push_back("sanitizer report: " + outcome.sanitizer_report);
    if (!done && !(outcome.end == ChildOutcome::End::exited && outcome.code == 0 && !run.skip_reason.empty()))
        run.failures.push_back(describe_end(outcome, child.last_step, child.last_label, config.timeout_seconds));
    // Why a display could not be used is in what the child printed.
    if (!run.skip_reason.empty() && run.skip_reason.rfind("no display", 0) == 0) {
        const size_t begin = outcome.output.find_first_not_of("\n");
        if (begin != std::string::npos)
            run.skip_reason += ": " + outcome.output.substr(begin, outcome.output.find('\n', begin) - begin);
    }
    if (!run.failures.empty()) run.verdict = Verdict::failed;
    else if (!run.skip_reason.empty()) run.verdict = Verdict::skipped;
    return child;
}

}  // namespace

uint64_t repetition_seed(uint64_t seed, int index) {
    if (index == 0) return seed;
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index);  // splitmix64
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const char* verdict_name(Verdict verdict) {
    switch (verdict) {
        case Verdict::passed: return "passed";
        case Verdict::failed: return "failed";
        case Verdict::skipped: return "skipped";
    }
    return "";
}

std::string replay_command(const ValidateConfig& config, const std::string& check, uint64_t seed) {
    std::string line = config.program + " validate --plugin " + quoted(config.plugin);
    if (!config.against.empty()) line += " --against " + quoted(config.against);
    line += " --level " + std::to_string(config.level) + " --seed " + std::to_string(seed) + " --only " + check;
    return line;
}

ValidationReport run_validation(const ValidateConfig& config, const std::function<void(const CheckResult&)>& progress) {
    ValidationReport report;
    report.config = config;
    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < kCheckCount; ++c) {
        const CheckInfo& check = kChecks[c];
        if (!config.only.empty() && std::find(config.only.begin(), config.only.end(), check.name) == config.only.end())
            continue;
        CheckResult result;
        result.info = &check;
        if (config.skip_gui && check.needs_gui) {
            CheckRun run;
            run.seed = config.seed;
            run.verdict = Verdict::skipped;
            run.skip_reason = "--skip-gui: it builds a panel";
            result.runs.push_back(run);
        } else {
            // Repetitions go in batches of `jobs` children (two per repetition
            // when comparing), so traces never pile up beyond one batch.
            const bool comparing = !config.against.empty();
            const int batch = std::max(1, comparing ? config.jobs / 2 : config.jobs);
            for (int first = 0; first < config.repeat; first += batch) {
                const int count = std::min(batch, config.repeat - first);
                std::vector<std::function<int(int)>> works;
                for (int r = first; r < first + count; ++r) {
                    const uint64_t seed = repetition_seed(config.seed, r);
                    works.push_back(child_work(check, config.plugin, seed, config, comparing));
                    if (comparing) works.push_back(child_work(check, config.against, seed, config, true));
                }
                const std::vector<ChildOutcome> outcomes = run_in_children(works, config.timeout_seconds, config.jobs);
                const size_t per = comparing ? 2 : 1;
                for (int k = 0; k < count; ++k) {
                    const uint64_t seed = repetition_seed(config.seed, first + k);
                    ChildRun mine = read_child(outcomes[k * per], seed, config);
                    if (comparing && mine.run.verdict != Verdict::skipped) {
                        const ChildRun theirs = read_child(outcomes[k * per + 1], seed, config);
                        std::vector<std::string> why = theirs.run.failures;
                        if (!theirs.run.skip_reason.empty()) why.push_back("skipped: " + theirs.run.skip_reason);
                        const std::string difference = first_trace_difference(mine.steps, theirs.steps, why);
                        if (!difference.empty()) {
                            mine.run.failures.push_back(difference);
                            mine.run.verdict = Verdict::failed;
                        }
                    }
                    result.seconds += mine.run.seconds;
                    result.runs.push_back(std::move(mine.run));
                }
            }
        }
        const bool any_failed = std::any_of(result.runs.begin(), result.runs.end(),
                                            [](const CheckRun& run) { return run.verdict == Verdict::failed; });
        const bool all_skipped = std::all_of(result.runs.begin(), result.runs.end(),
                                             [](const CheckRun& run) { return run.verdict == Verdict::skipped; });
        result.verdict = any_failed ? Verdict::failed : all_skipped ? Verdict::skipped : Verdict::passed;
        // A check some of whose runs were skipped has not passed either.
        if (result.verdict == Verdict::passed &&
            std::any_of(result.runs.begin(), result.runs.end(), [](const CheckRun& run) { return run.verdict == Verdict::skipped; }))
            result.verdict = Verdict::skipped;
        (result.verdict == Verdict::passed ? report.passed : result.verdict == Verdict::failed ? report.failed : report.skipped)++;
        if (progress) progress(result);
        report.checks.push_back(std::move(result));
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}
