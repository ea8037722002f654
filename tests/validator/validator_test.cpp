// The validator run end to end, as a user runs it: on the real plug-in, on
// faulty plug-ins that each break one thing, and one library against another.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <wx/xml/xml.h>

#include <nlohmann/json.hpp>

namespace {

struct Finished {
    int status = -1;
    std::string out;
};

// Runs the workbench with `arguments` (already quoted where needed); `out`
// holds its standard output, or its standard error when `errors` is set.
Finished workbench(const std::string& arguments, const std::string& environment = "", bool errors = false) {
    const std::string command = environment + " " VAXO_WORKBENCH_EXE " " + arguments +
                                (errors ? " 2>&1 >/dev/null" : " 2>/dev/null");
    Finished run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

nlohmann::json validate_json(const std::string& arguments, int* status = nullptr) {
    const Finished run = workbench("validate --json " + arguments);
    if (status) *status = run.status;
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << "not JSON: " << run.out.substr(0, 400);
    return report;
}

std::string faulty(const std::string& fault) { return std::string(VAXO_FAULTY_PLUGIN_DIR "/faulty_") + fault + ".so"; }

const nlohmann::json* check_of(const nlohmann::json& report, const std::string& name) {
    if (!report.contains("checks")) return nullptr;
    for (const nlohmann::json& check : report["checks"])
        if (check["name"] == name) return &check;
    return nullptr;
}

std::string failures_of(const nlohmann::json& check) {
    std::string all;
    for (const nlohmann::json& run : check["runs"])
        if (run.contains("failures"))
            for (const nlohmann::json& failure : run["failures"]) all += failure.get<std::string>() + "\n";
    return all;
}

void expect_others_pass(const nlohmann::json& report, const std::string& failing, const std::string& also = "") {
    for (const nlohmann::json& check : report["checks"]) {
        const std::string name = check["name"];
        if (name == failing || name == also) continue;
        if (name == "failed_create" && check["verdict"] == "skipped") continue;  // under the sanitizers
        EXPECT_EQ(check["verdict"], "passed") << name << ": " << failures_of(check);
    }
}

TEST(Validator, TheRealPlugInPassesALowLevelRunWithReports) {
    const std::string junit = testing::TempDir() + "validator-junit.xml";
    std::remove(junit.c_str());
    int status = -1;
    const nlohmann::json report = validate_json("--level 2 --seed 11 --junit " + junit, &status);
    ASSERT_TRUE(report.contains("checks"));
    const Finished text = workbench("validate --json --level 1 --seed 11 --only versions");
    EXPECT_EQ(nlohmann::ordered_json::parse(text.out).begin().key(), "seed");
    EXPECT_EQ(report["seed"], 11u);
    EXPECT_EQ(report["checks"].size(), 12u);
    expect_others_pass(report, "");
    EXPECT_EQ(status, report["failed"] == 0 ? 0 : 1);
    EXPECT_EQ(report["summary"], std::to_string(report["passed"].get<int>()) + " passed, " +
                                     std::to_string(report["failed"].get<int>()) + " failed, " +
                                     std::to_string(report["skipped"].get<int>()) + " skipped");
    // Figures travel with each check.
    EXPECT_GT(check_of(report, "truncation")->at("figures")["prefixes"].get<double>(), 0);

    wxXmlDocument xml;
    ASSERT_TRUE(xml.Load(junit));
    wxXmlNode* suite = xml.GetRoot()->GetChildren();
    ASSERT_TRUE(suite && suite->GetName() == "testsuite");
    EXPECT_EQ(suite->GetAttribute("failures"), wxString::Format("%d", report["failed"].get<int>()));
    int cases = 0;
    for (wxXmlNode* node = suite->GetChildren(); node; node = node->GetNext()) cases += node->GetName() == "testcase";
    EXPECT_EQ(cases, 12);
}

TEST(Validator, TextOutputStartsWithTheSeedAndEndsWithTheSummary) {
    const Finished run = workbench("validate --level 1 --seed 42 --only round_trip,versions");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind("seed 42\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n2 passed, 0 failed, 0 skipped\n"), std::string::npos) << run.out;
}

struct FaultCase {
    const char* fault;
    const char* check;    // the check meant to catch it
    const char* message;  // part of its failure
    const char* also = "";  // another check whose invariants it breaks too
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }

const FaultCase kFaults[] = {
    {"stale_load", "truncation", "a stale byte from the save buffer's earlier content"},
    {"double_refresh", "panel_events", "2 refresh callbacks, expected one", "lifecycle"},
    {"mask_bit", "panel_events", "of an unavailable output"},
    {"crash", "packets", "crashed with SIG"},  // SIGSEGV, or SIGABRT from the sanitizers
    {"locale", "locale_and_children", "the process locale changed"},
};

class FaultyPlugin : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultyPlugin, IsCaughtByItsCheckAndTheRunGoesOn) {
    const FaultCase& fault = GetParam();
    int status = -1;
    const nlohmann::json report = validate_json("--level 2 --seed 5 --plugin " + faulty(fault.fault), &status);
    ASSERT_TRUE(report.contains("summary")) << "the run did not end";
    EXPECT_EQ(status, 1);
    const nlohmann::json* check = check_of(report, fault.check);
    ASSERT_TRUE(check);
    EXPECT_EQ((*check)["verdict"], "failed");
    EXPECT_NE(failures_of(*check).find(fault.message), std::string::npos) << failures_of(*check);
    expect_others_pass(report, fault.check, fault.also);
}

TEST_P(FaultyPlugin, AgainstTheRealOneNamesTheFirstDifferingStep) {
    const FaultCase& fault = GetParam();
    const nlohmann::json report = validate_json(std::string("--level 1 --seed 5 --only ") + fault.check + " --against " +
                                                faulty(fault.fault));
    const nlohmann::json* check = check_of(report, fault.check);
    ASSERT_TRUE(check);
    EXPECT_EQ((*check)["verdict"], "failed");
    EXPECT_NE(failures_of(*check).find("differs from the other library at step "), std::string::npos)
        << failures_of(*check);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyPlugin, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.fault); });

TEST(Validator, AgainstItselfFindsNoDifference) {
    const nlohmann::json report =
        validate_json("--level 1 --seed 3 --only truncation,packets,round_trip --against " VAXO_PLUGIN_FILE);
    EXPECT_EQ(report["failed"], 0) << report.dump(1);
    EXPECT_EQ(report["passed"], 3);
}

TEST(Validator, AFailuresReplayLineRepeatsIt) {
    const nlohmann::json report = validate_json("--level 1 --seed 9 --only truncation --plugin " + faulty("stale_load"));
    const nlohmann::json& run = check_of(report, "truncation")->at("runs")[0];
    ASSERT_TRUE(run.contains("replay"));
    std::string replay = run["replay"];
    ASSERT_EQ(replay.rfind("vaxo-workbench validate ", 0), 0u) << replay;
    EXPECT_NE(replay.find("--seed 9 --only truncation"), std::string::npos) << replay;
    const nlohmann::json again = validate_json(replay.substr(std::string("vaxo-workbench validate ").size()));
    EXPECT_EQ(failures_of(*check_of(again, "truncation")), failures_of(*check_of(report, "truncation")));
}

TEST(Validator, RepetitionsHaveSeedsOfTheirOwnAndTheFirstIsTheRunsSeed) {
    const nlohmann::json report = validate_json("--level 1 --seed 77 --repeat 3 --only truncation");
    const nlohmann::json& runs = check_of(report, "truncation")->at("runs");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0]["seed"], 77u);
    const std::set<uint64_t> seeds = {runs[0]["seed"], runs[1]["seed"], runs[2]["seed"]};
    EXPECT_EQ(seeds.size(), 3u);

    // Runs at once are the same runs.
    const nlohmann::json parallel = validate_json("--level 1 --seed 77 --repeat 3 --only truncation --jobs 3");
    const nlohmann::json& at_once = check_of(parallel, "truncation")->at("runs");
    ASSERT_EQ(at_once.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(at_once[i]["seed"], runs[i]["seed"]);
        EXPECT_EQ(at_once[i]["figures"], runs[i]["figures"]);
    }
}

TEST(Validator, AHangIsTheCheck_sFailureAndTheRunGoesOn) {
    int status = -1;
    const nlohmann::json report =
        validate_json("--level 1 --seed 1 --only element_type,versions --timeout 3 --plugin " + faulty("hang"), &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(failures_of(*check_of(report, "element_type")).find("timed out after 3.00 s"), std::string::npos)
        << failures_of(*check_of(report, "element_type"));
    EXPECT_EQ(check_of(report, "versions")->at("verdict"), "passed");
}

TEST(Validator, SkippedChecksAreNeverPasses) {
    struct Case {
        const char* arguments;
        const char* environment;
        const char* reason;
    } cases[] = {
        {"--skip-gui", "", "--skip-gui"},
        {"", "env -u DISPLAY -u WAYLAND_DISPLAY", "no display"},
    };
    for (const Case& c : cases) {
        const Finished run = workbench(std::string("validate --json --level 1 --seed 2 --only versions,element_type,lifecycle ") +
                                  c.arguments, c.environment);
        const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << run.out;
        EXPECT_EQ(report["passed"], 1) << c.arguments;
        EXPECT_EQ(report["skipped"], 2) << c.arguments;
        EXPECT_EQ(run.status, 0);
        const std::string reason = check_of(report, "lifecycle")->at("runs")[0]["skip_reason"];
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(Validator, CommandLineMistakesAreNamed) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"validate --level 11", "--level '11' is not 1 to 10"},
        {"validate --level 0", "--level '0' is not 1 to 10"},
        {"validate --repeat 0", "--repeat '0'"},
        {"validate --seed 12x", "--seed '12x' is not a number"},
        {"validate --timeout -1", "--timeout '-1'"},
        {"validate --jobs 0", "--jobs '0'"},
        {"validate --only round_trip,nosuch", "no check is named 'nosuch'"},
        {"validate --only ,", "--only ',' holds an empty check name"},
        {"validate --only round_trip,", "--only 'round_trip,' holds an empty check name"},
        {"validate --plugin /nonexistent/lib.so", "/nonexistent/lib.so: no such library file"},
        {"validate --bogus", "bogus"},
    };
    for (const auto& c : cases) {
        const Finished run = workbench(c.arguments, "", true);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
    }
}

TEST(Validator, FailingRunsBeyondThoseShownAreCounted) {
    const Finished run =
        workbench("validate --level 1 --seed 9 --repeat 5 --only truncation --plugin " + faulty("stale_load"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("     ... and 2 more failing runs\n"), std::string::npos) << run.out;
}

}  // namespace
