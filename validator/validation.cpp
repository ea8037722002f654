/*
 * Runs the selected checks of a plug-in library in child processes and turns what each child sent
 * back into verdicts. run_validation walks kChecks; run_check queues the repetitions of one check
 * as ChildWork, and read_child makes a CheckRun of each outcome, which compare_with_other may
 * still fail when a second library runs beside the first. verdict_of then folds the runs into the
 * verdict that the report counts. A run passes only if its done message arrived and nothing was
 * held against it, so a child that dies silently fails.
 */
#include "validator/validation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/tokenzr.h>

#include "validator/check_child.h"
#include "validator/child_messages.h"
#include "validator/export_symbols.h"
#include "validator/isolation.h"
#include "validator/memcheck.h"
#include "validator/trace_compare.h"

namespace {

// Limits only the failures a child reports itself; what read_child finds afterwards is added on
// top.
constexpr size_t kFailuresKept = 5;

// What read_child makes of one child. The trace is there for compare_with_other alone: run_check
// keeps `run` and lets the rest go.
struct ChildRun {
    CheckRun run;
    std::vector<TraceStep> steps;
    int last_step = 0;  // the last step reported, traced or not
    std::string last_label;
};

// Makes a text one shell word for the replay line. Text of plain characters stays bare; other text
// goes in single quotes, where each quote mark closes, escapes and reopens them: it's becomes
// 'it'\''s'. Empty text becomes '', or the option before it would take the next word as its value.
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
    // Newlines at the end are skipped first, so "a\nb\n\n" gives "b" and not an empty line.
    const size_t end = output.find_last_not_of("\n");
    if (end == std::string::npos) return {};
    const size_t begin = output.rfind('\n', end);
    std::string line = output.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
    if (line.size() > 300) line = line.substr(0, 300) + "...";
    return "; its last output: " + line;
}

// Words how a child ended, such as "exited with status 3 after step 12 (save)" and then its last
// output. A `last_step` of 0 means that no step was reported, and the step is left out. A timeout
// does not quote the output.
std::string describe_end(const ChildOutcome& outcome, int last_step, const std::string& last_label, double timeout) {
    std::string where = last_step ? " after step " + std::to_string(last_step) + " (" + last_label + ")" : "";
    if (outcome.end != ChildOutcome::End::timed_out) where += last_words(outcome.output);
    switch (outcome.end) {
        case ChildOutcome::End::timed_out:
            return "timed out after " + seconds_text(timeout) + " s" + where;
        case ChildOutcome::End::signalled:
            return "crashed with " + signal_name(outcome.code) + where;
        case ChildOutcome::End::exited:
            return "exited with status " + std::to_string(outcome.code) + where;
    }
    return {};
}

// The work runs later, inside run_in_children, so it holds its own copy of the request. The
// request only points to `check`, which therefore has to outlive the work; run_validation passes
// elements of kChecks.
ChildWork child_work(const CheckInfo& check, const std::string& library, uint64_t seed, const ValidateConfig& config,
                     bool tracing) {
    CheckRequest request;
    request.check = &check;
    request.library = library;
    request.seed = seed;
    request.level = config.level;
    request.tracing = tracing;
    request.memory_limit_mib = config.memory_limit_mib;
    return [request, memcheck = config.memcheck](int fd, const std::string& token) {
        return memcheck ? run_check_under_memcheck(request, fd, token) : run_check_in_this_process(request, fd, token);
    };
}

// An empty list gives an empty string, which library_problem hands on as "no problem".
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// What the messages say of the run. Lines that are no message of this run
// (no token, malformed, cut off) are the run's failure: the plug-in shares
// the child's process and could write them.
void read_messages(const ChildOutcome& outcome, ChildRun& child, bool& done) {
    CheckRun& run = child.run;
    const ParsedMessages parsed = parse_child_messages(outcome.messages, outcome.token);
    // Counts every failure, also those without text or beyond the limit. With 8 worded failures,
    // five are kept and "3 more failures" follows; one failure without text still leaves "1 more
    // failures", so the run cannot pass.
    int failures = 0;
    for (const ChildMessage& message : parsed.messages) {
        switch (message.type) {
            case ChildMessage::Type::fail:
                ++failures;
                if (!message.text.empty() && run.failures.size() < kFailuresKept) run.failures.push_back(message.text);
                break;
            case ChildMessage::Type::figure: run.figures[message.name] = message.value; break;
            case ChildMessage::Type::skip: run.skip_reason = message.text; break;
            case ChildMessage::Type::step:
                child.steps.push_back({message.text, static_cast<StepKind>(message.kind), message.observation});
                // A traced step is also the last step reached, so it updates the same two fields
                // as an untraced one.
                [[fallthrough]];
            case ChildMessage::Type::at:
                child.last_step = message.step;
                child.last_label = message.text;
                break;
            case ChildMessage::Type::done: done = true; break;
        }
    }
    if (failures > static_cast<int>(run.failures.size()))
        run.failures.push_back(std::to_string(failures - run.failures.size()) + " more failures");
    if (!parsed.problems.empty())
        run.failures.push_back("the message pipe held " + parsed.problems.front() +
                               (parsed.problems.size() > 1 ? " (and " + std::to_string(parsed.problems.size() - 1) +
                                                                 " more lines that are no message of this run)"
                                                           : ""));
}

// Gathers all that speaks against the run first and sets the verdict last, since a failure found
// late must still override a skip reason.
ChildRun read_child(const ChildOutcome& outcome, uint64_t seed, const CheckInfo& check, const ValidateConfig& config) {
    ChildRun child;
    CheckRun& run = child.run;
    run.seed = seed;
    run.seconds = outcome.seconds;
    run.peak_resident_mib = outcome.peak_resident_kib / 1024.0;
    bool done = false;
    read_messages(outcome, child, done);
    if (!outcome.sanitizer_report.empty()) run.failures.push_back("sanitizer report: " + outcome.sanitizer_report);
    if (!outcome.memcheck_report.empty()) run.failures.push_back("memcheck: " + outcome.memcheck_report);
    // A skipping child may end without a done message, but only with status 0. In any other case a
    // missing done message means the check did not finish, and the way the child ended becomes a
    // failure.
    const bool clean_skip = outcome.end == ChildOutcome::End::exited && outcome.code == 0 && !run.skip_reason.empty();
    if (!done && !clean_skip)
        run.failures.push_back(describe_end(outcome, child.last_step, child.last_label, config.timeout_seconds));
    if (!outcome.survivors.empty())
        run.failures.push_back("the run left " + std::to_string(outcome.survivors.size()) +
                               " process(es) running, killed now: " + joined(outcome.survivors));
    // A run that says it is done but never gave what its check always gives
    // did not run the check.
    if (done && run.failures.empty() && run.skip_reason.empty()) {
        // `figures` names what the check must give, separated by commas: with "a,b" and only a
        // reported, b is missing. Failed and skipped runs are not asked, as they may have stopped
        // early.
        std::vector<std::string> missing;
        wxStringTokenizer names(check.figures, ",");
        while (names.HasMoreTokens()) {
            const std::string name = names.GetNextToken().utf8_string();
            if (!run.figures.count(name)) missing.push_back(name);
        }
        if (!missing.empty()) run.failures.push_back("the run ended without the figures its check gives: " + joined(missing));
    }
    // Why a display could not be used is in what the child printed.
    if (!run.skip_reason.empty() && run.skip_reason.rfind("no display", 0) == 0) {
        // Adds only the first line with text. If no newline follows it, substr stops at the end of
        // the output.
        const size_t begin = outcome.output.find_first_not_of("\n");
        if (begin != std::string::npos)
            run.skip_reason += ": " + outcome.output.substr(begin, outcome.output.find('\n', begin) - begin);
    }
    // A failure outranks a skip, and a run with neither keeps the passed verdict it started with.
    if (!run.failures.empty()) run.verdict = Verdict::failed;
    else if (!run.skip_reason.empty()) run.verdict = Verdict::skipped;
    return child;
}

// One repetition when comparing: this library's run, failed at the other's
// first divergence if the traces differ.
void compare_with_other(ChildRun& mine, const ChildRun& theirs) {
    // A skipped run has no full trace to hold against the other. Beyond this point the other
    // library's failures do not fail this run by themselves; they only explain why its trace ended
    // early.
    if (mine.run.verdict == Verdict::skipped) return;
    std::vector<std::string> why = theirs.run.failures;
    if (!theirs.run.skip_reason.empty()) why.push_back("skipped: " + theirs.run.skip_reason);
    const std::string difference = first_trace_difference(mine.steps, theirs.steps, why);
    if (difference.empty()) return;
    mine.run.failures.push_back(difference);
    mine.run.verdict = Verdict::failed;
}

// For a check ruled out before a child is started, so its times, memory and figures stay empty.
CheckRun skipped_run(uint64_t seed, const std::string& reason) {
    CheckRun run;
    run.seed = seed;
    run.verdict = Verdict::skipped;
    run.skip_reason = reason;
    return run;
}

// Every repetition of one check. Repetitions go in batches of `jobs`
// children (two per repetition when comparing), so traces never pile up
// beyond one batch.
std::vector<CheckRun> run_check(const CheckInfo& check, const ValidateConfig& config) {
    if (config.skip_gui && check.needs_gui) return {skipped_run(config.seed, "--skip-gui: it builds a panel")};
    std::vector<CheckRun> runs;
    const bool comparing = !config.against.empty();
    // Comparing takes two children per repetition: `jobs` 5 gives batches of 2 repetitions, four
    // children. `jobs` 1 would give 0 and the loop would never advance, hence the floor of 1.
    const int batch = std::max(1, comparing ? config.jobs / 2 : config.jobs);
    for (int first = 0; first < config.repeat; first += batch) {
        const int count = std::min(batch, config.repeat - first);
        std::vector<ChildWork> works;
        for (int r = first; r < first + count; ++r) {
            const uint64_t seed = repetition_seed(config.seed, r);
            works.push_back(child_work(check, config.plugin, seed, config, comparing));
            if (comparing) works.push_back(child_work(check, config.against, seed, config, true));
        }
        const std::vector<ChildOutcome> outcomes = run_in_children(works, config.timeout_seconds, config.jobs);
        // Outcomes are read in the order the works were queued. When comparing, repetition k of
        // the batch has this library at 2k and the other at 2k + 1, so the push order above and
        // these indexes must change together.
        const size_t per = comparing ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            // Derived from the same index as when the work was queued, so the reported seed is the
            // one the child ran with.
            const uint64_t seed = repetition_seed(config.seed, first + k);
            ChildRun mine = read_child(outcomes[k * per], seed, check, config);
            if (comparing) compare_with_other(mine, read_child(outcomes[k * per + 1], seed, check, config));
            runs.push_back(std::move(mine.run));
        }
    }
    return runs;
}

}  // namespace

// Rounds to two decimals, so 0.001 becomes "0.00"; replay_command therefore checks that its
// timeout survives the rounding.
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Index 0 must return the seed unmixed, or a replay with a reported seed would run another
// sequence. Later indexes are scattered over all 64 bits; the unsigned arithmetic wraps by
// definition, so the result is the same on every platform. Changing a constant changes the seeds
// of all repetitions but the first.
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

// The repeat count is left out on purpose: `seed` is that of one repetition, and a single run uses
// it as it is. An option added to ValidateConfig that affects the outcome has to be added here as
// well.
std::string replay_command(const ValidateConfig& config, const std::string& check, uint64_t seed) {
    std::string line = config.program + " validate --plugin " + quoted(config.plugin);
    if (!config.against.empty()) line += " --against " + quoted(config.against);
    line += " --level " + std::to_string(config.level) + " --seed " + std::to_string(seed) + " --only " + check;
    // As the reports write it, unless that would not read back the same.
    std::string timeout = seconds_text(config.timeout_seconds);
    // 17 significant digits bring back any double exactly. A timeout of 0.001 reads back from
    // "0.00" as 0, so it is written as 0.001.
    if (std::strtod(timeout.c_str(), nullptr) != config.timeout_seconds) {
        char exact[40];
        std::snprintf(exact, sizeof exact, "%.17g", config.timeout_seconds);
        timeout = exact;
    }
    line += " --timeout " + timeout;
    line += " --memory-limit " + std::to_string(config.memory_limit_mib);
    if (config.memcheck) line += " --memcheck";
    return line;
}

// One failure decides it, whatever the others did. One skip among passes gives skipped, and so
// does an empty list, so a check that never ran does not count as passed.
Verdict verdict_of(const std::vector<CheckRun>& runs) {
    const auto any = [&](Verdict verdict) {
        return std::any_of(runs.begin(), runs.end(), [&](const CheckRun& run) { return run.verdict == verdict; });
    };
    if (any(Verdict::failed)) return Verdict::failed;
    return any(Verdict::skipped) || runs.empty() ? Verdict::skipped : Verdict::passed;
}

// Loading happens in a child so that a library that crashes or hangs while it loads ends only that
// child, which then becomes a reason in the answer.
std::string library_problem(const std::string& library, double timeout_seconds) {
    const ChildOutcome outcome = run_in_child(
        [&library](int fd, const std::string& token) {
            MessageChannel channel(fd, token);
            const PluginLibrary plugin(library);
            if (!plugin.ok()) channel.fail(plugin.error());
            // Also done when loading failed, so the answer can hold both the load error and the
            // export problems.
            for (const std::string& problem : export_symbol_problems(library)) channel.fail(problem);
            channel.done();
            return 0;
        },
        timeout_seconds);
    // Every reason, not the first few: this is the whole verdict on it.
    const ParsedMessages parsed = parse_child_messages(outcome.messages, outcome.token);
    // Lines that are no message count as problems of the library, ahead of the failures it was
    // given.
    std::vector<std::string> problems = parsed.problems;
    bool done = false;
    for (const ChildMessage& message : parsed.messages) {
        if (message.type == ChildMessage::Type::fail) problems.push_back(message.text);
        done = done || message.type == ChildMessage::Type::done;
    }
    // No done message means the child ended before both checks were through. No steps are reported
    // here, hence step 0 and no label.
    if (!done) problems.push_back(describe_end(outcome, 0, "", timeout_seconds));
    return joined(problems);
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
        result.runs = run_check(check, config);
        for (const CheckRun& run : result.runs) {
            // The sum over the runs, which may exceed the elapsed time in `report.seconds` when
            // children run side by side.
            result.seconds += run.seconds;
            result.peak_resident_mib = std::max(result.peak_resident_mib, run.peak_resident_mib);
        }
        result.verdict = verdict_of(result.runs);
        (result.verdict == Verdict::passed ? report.passed : result.verdict == Verdict::failed ? report.failed : report.skipped)++;
        // Has to come before the move below, which empties `result`.
        if (progress) progress(result);
        report.checks.push_back(std::move(result));
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}
