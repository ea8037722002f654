/*
 * Presents validation results in three forms: lines for the terminal, a JSON object and a JUnit
 * XML file. print_header and print_check write to a stream from the configuration and one check's
 * result, while report_json and write_junit work from a complete ValidationReport. The forms share
 * the helpers that sum figures, so their totals agree, and a failing run is given the command that
 * replays it from its own seed. A check's name comes through its `info` pointer, which must be set
 * in each result.
 */
#include "validator/reports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <nlohmann/json.hpp>

#include "hostside/formats/output_file.h"
#include "hostside/host/sanitizers.h"

namespace {

// Whole numbers lose their decimals and others get three: 5 gives "5", 2.5 gives "2.500". From
// 1e15 on the second form is used, and snprintf cuts a text too long for the buffer instead of
// overrunning it.
std::string number_text(double value) {
    char text[32];
    if (value == std::floor(value) && std::fabs(value) < 1e15) std::snprintf(text, sizeof text, "%.0f", value);
    else std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Figures summed over the runs: counts add up.
std::map<std::string, double> total_figures(const CheckResult& result) {
    // A figure starts at 0 when first seen, so runs that lack it do no harm: 3 in one run and 4 in
    // another give 7. The map also sorts the names, which keeps their order the same in each
    // output.
    std::map<std::string, double> totals;
    for (const CheckRun& run : result.runs)
        for (const auto& [name, value] : run.figures) totals[name] += value;
    return totals;
}

std::string figures_text(const CheckResult& result) {
    std::string out;
    for (const auto& [name, value] : total_figures(result)) out += (out.empty() ? "" : ", ") + name + " " + number_text(value);
    return out;
}

// The pointer refers into `result.runs` and must not outlive it. It is null when no run was
// skipped, which callers have to test.
const CheckRun* first_skipped(const CheckResult& result) {
    for (const CheckRun& run : result.runs)
        if (run.verdict == Verdict::skipped) return &run;
    return nullptr;
}

// A node added to a parent is owned by it and freed with it. Without a parent the caller owns the
// node until it is handed on, as write_junit does with the root. Children keep the order in which
// they are added.
wxXmlNode* element(wxXmlNode* parent, const wxString& name) {
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (parent) parent->AddChild(node);
    return node;
}

// The strings are taken as UTF-8; wxString::FromUTF8 gives an empty string for bytes that are not.
void add_property(wxXmlNode* properties, const std::string& name, const std::string& value) {
    wxXmlNode* property = element(properties, "property");
    property->AddAttribute("name", wxString::FromUTF8(name));
    property->AddAttribute("value", wxString::FromUTF8(value));
}

}  // namespace

void print_header(std::ostream& out, const ValidateConfig& config) {
    out << "seed " << config.seed << "\n";
    out << "plug-in " << config.plugin;
    if (!config.against.empty()) out << ", against " << config.against;
    out << "; level " << config.level << ", repeat " << config.repeat << ", timeout " << seconds_text(config.timeout_seconds)
        << " s";
    if (config.jobs > 1) out << ", " << config.jobs << " jobs";
    out << ", memory limit ";
    // The same condition decides the limit in report_json, which writes 0 where this prints
    // "none"; change the two together.
    if (config.memory_limit_mib > 0 && !kUnderSanitizers && !config.memcheck) out << config.memory_limit_mib << " MiB";
    else out << "none";
    if (config.memcheck) out << ", under memcheck";
    out << "\n";
}

void print_check(std::ostream& out, const ValidateConfig& config, const CheckResult& result) {
    const char* tag = result.verdict == Verdict::passed ? "PASS" : result.verdict == Verdict::failed ? "FAIL" : "SKIP";
    out << tag << " " << result.info->name << "  (" << result.runs.size() << (result.runs.size() == 1 ? " run" : " runs")
        << ", " << seconds_text(result.seconds) << " s, peak " << number_text(std::round(result.peak_resident_mib)) << " MiB";
    // The figures are built first so that the separator appears only when there are some.
    const std::string figures = figures_text(result);
    if (!figures.empty()) out << "; " << figures;
    out << ")\n";
    if (result.verdict == Verdict::skipped) {
        // Only the first skipped run's reason is shown, and the return keeps a skipped check out
        // of the failure listing.
        if (const CheckRun* run = first_skipped(result)) out << "     skipped: " << run->skip_reason << "\n";
        return;
    }
    constexpr size_t kShownRuns = 3;
    // Counted in advance because the loop stops early and still has to say how many failing runs
    // it left out.
    const size_t failed = static_cast<size_t>(std::count_if(
        result.runs.begin(), result.runs.end(), [](const CheckRun& run) { return run.verdict == Verdict::failed; }));
    size_t shown = 0;
    for (const CheckRun& run : result.runs) {
        if (run.verdict != Verdict::failed) continue;
        // With five failing runs the first three are printed in full; the fourth makes `shown` 4,
        // prints "... and 2 more failing runs" and ends the loop.
        if (++shown > kShownRuns) {
            const size_t more = failed - kShownRuns;
            out << "     ... and " << more << " more failing " << (more == 1 ? "run" : "runs") << "\n";
            break;
        }
        for (const std::string& failure : run.failures) out << "     " << failure << "\n";
        out << "     replay: " << replay_command(config, result.info->name, run.seed) << "\n";
    }
}

// report_json stores this same line, so the terminal and the JSON report use one wording.
std::string summary_line(const ValidationReport& report) {
    return std::to_string(report.passed) + " passed, " + std::to_string(report.failed) + " failed, " +
           std::to_string(report.skipped) + " skipped";
}

nlohmann::ordered_json report_json(const ValidationReport& report) {
    const ValidateConfig& config = report.config;
    // ordered_json keeps keys in the order of insertion, so the order of the assignments below is
    // the order in the output.
    nlohmann::ordered_json out;  // the seed first, as on the terminal
    out["seed"] = config.seed;
    out["plugin"] = config.plugin;
    if (!config.against.empty()) out["against"] = config.against;
    out["level"] = config.level;
    out["repeat"] = config.repeat;
    out["timeout_seconds"] = config.timeout_seconds;
    out["memory_limit_mib"] = kUnderSanitizers || config.memcheck ? 0 : config.memory_limit_mib;
    out["memcheck"] = config.memcheck;
    nlohmann::ordered_json checks = nlohmann::ordered_json::array();
    for (const CheckResult& result : report.checks) {
        nlohmann::ordered_json check;
        check["name"] = result.info->name;
        check["summary"] = result.info->summary;
        check["verdict"] = verdict_name(result.verdict);
        check["seconds"] = result.seconds;
        check["peak_resident_mib"] = result.peak_resident_mib;
        // The sums over the runs; each run's own figures follow in its item, as unrounded numbers.
        check["figures"] = total_figures(result);
        nlohmann::ordered_json runs = nlohmann::ordered_json::array();
        for (const CheckRun& run : result.runs) {
            nlohmann::ordered_json item;
            item["seed"] = run.seed;
            item["verdict"] = verdict_name(run.verdict);
            item["seconds"] = run.seconds;
            item["peak_resident_mib"] = run.peak_resident_mib;
            item["figures"] = run.figures;
            // Optional keys are left out when they have nothing to say, so a reader must test for
            // "failures", "replay" and "skip_reason" before using them.
            if (!run.failures.empty()) {
                item["failures"] = run.failures;
                item["replay"] = replay_command(config, result.info->name, run.seed);
            }
            if (!run.skip_reason.empty()) item["skip_reason"] = run.skip_reason;
            runs.push_back(item);
        }
        check["runs"] = runs;
        checks.push_back(check);
    }
    out["checks"] = checks;
    out["passed"] = report.passed;
    out["failed"] = report.failed;
    out["skipped"] = report.skipped;
    out["seconds"] = report.seconds;
    out["summary"] = summary_line(report);
    return out;
}

// Builds the whole tree in memory, turns it into text and then writes that text in one call. Each
// check becomes one testcase and its runs are folded into it, so the counts on the suite are
// counts of checks.
bool write_junit(const ValidationReport& report, const std::string& path, std::string& error) {
    wxXmlNode* suites = element(nullptr, "testsuites");
    wxXmlNode* suite = element(suites, "testsuite");
    suite->AddAttribute("name", "vaxo-workbench validate");
    suite->AddAttribute("tests", wxString::Format("%zu", report.checks.size()));
    suite->AddAttribute("failures", wxString::Format("%d", report.failed));
    suite->AddAttribute("skipped", wxString::Format("%d", report.skipped));
    suite->AddAttribute("errors", "0");
    suite->AddAttribute("time", seconds_text(report.seconds));
    wxXmlNode* properties = element(suite, "properties");
    add_property(properties, "seed", std::to_string(report.config.seed));
    add_property(properties, "plugin", report.config.plugin);
    if (!report.config.against.empty()) add_property(properties, "against", report.config.against);
    add_property(properties, "level", std::to_string(report.config.level));
    add_property(properties, "repeat", std::to_string(report.config.repeat));
    for (const CheckResult& result : report.checks) {
        wxXmlNode* testcase = element(suite, "testcase");
        testcase->AddAttribute("classname", "validate");
        testcase->AddAttribute("name", result.info->name);
        testcase->AddAttribute("time", seconds_text(result.seconds));
        // JUnit has no field for figures, so they go in as properties of the testcase, together
        // with the number of runs.
        wxXmlNode* figures = element(testcase, "properties");
        for (const auto& [name, value] : total_figures(result)) add_property(figures, name, number_text(value));
        add_property(figures, "runs", std::to_string(result.runs.size()));
        if (result.verdict == Verdict::skipped) {
            const CheckRun* run = first_skipped(result);
            // A skipped check without a skipped run still gets its element, with an empty message.
            element(testcase, "skipped")->AddAttribute("message", wxString::FromUTF8(run ? run->skip_reason : ""));
        } else if (result.verdict == Verdict::failed) {
            // `text` gathers the failures of each failing run, each followed by its replay
            // command, while `first` keeps the first non-empty failure for the short message
            // attribute. Two failing runs with one failure each give four lines of text and one
            // message.
            std::string text;
            std::string first;
            for (const CheckRun& run : result.runs) {
                if (run.verdict != Verdict::failed) continue;
                for (const std::string& failure : run.failures) {
                    if (first.empty()) first = failure;
                    text += failure + "\n";
                }
                text += "replay: " + replay_command(report.config, result.info->name, run.seed) + "\n";
            }
            wxXmlNode* failure = element(testcase, "failure");
            failure->AddAttribute("message", wxString::FromUTF8(first));
            failure->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "", wxString::FromUTF8(text)));
        }
    }
    wxXmlDocument document;
    // The document takes ownership of the root here and frees the whole tree when it goes out of
    // scope, on the error path as well.
    document.SetRoot(suites);
    wxString xml;
    wxStringOutputStream stream(&xml);
    // Saving to a string first means that nothing has been written to `path` when the conversion
    // fails.
    if (!document.Save(stream)) {
        error = path + ": cannot write the JUnit report";
        return false;
    }
    return write_file_atomic(path, xml.utf8_string(), error);
}
