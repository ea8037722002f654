// The validator run end to end, as a user runs it: on the real plug-in, on
// faulty plug-ins that each break one thing, and one library against another.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <csignal>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/xml/xml.h>

#include <nlohmann/json.hpp>

#if defined(__SANITIZE_ADDRESS__)
// Starts the workbench program through the shell, parses the JSON report it prints and compares
// verdicts, failure texts and exit statuses with what a given library should cause. Control runs
// from workbench to validate_json, while check_of and failures_of pick the wanted parts out of the
// report. The kFaults table feeds two parameterized suites: one judges a faulty library by itself,
// the other compares it with the default one step by step. Each run is a process of its own, so a
// crash or hang in a library stays out of the test program.
constexpr bool kUnderAsan = true;  // no address-space limits, no valgrind
#else
constexpr bool kUnderAsan = false;
#endif

namespace {

// What is left of a finished command. The status stays -1 when the command could not be started, a
// value no exit gives.
struct Finished {
    int status = -1;
    std::string out;
};

// Runs the workbench with `arguments` (already quoted where needed); `out`
// holds its standard output, or its standard error when `errors` is set.
Finished workbench(const std::string& arguments, const std::string& environment = "", bool errors = false) {
    // The order of the redirections counts: "2>&1 >/dev/null" first points standard error at the
    // pipe and then drops standard output. The other way round, both would be dropped. The
    // environment text stands in front of the program, so it can be an assignment or a whole env
    // command.
    const std::string command = environment + " " VAXO_WORKBENCH_EXE " " + arguments +
                                (errors ? " 2>&1 >/dev/null" : " 2>/dev/null");
    Finished run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    // Read until end of file before pclose: closing the pipe early could kill a child that is
    // still writing with SIGPIPE.
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // Death by signal becomes 128 plus the signal's number, 139 for SIGSEGV (11), which is also
    // what the shell returns when its command dies that way.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Runs validate with --json and hands back the parsed report, with the exit status as an extra for
// callers that pass a pointer.
nlohmann::json validate_json(const std::string& arguments, int* status = nullptr) {
    const Finished run = workbench("validate --json " + arguments);
    if (status) *status = run.status;
    // The last argument turns exceptions off: text that is no JSON gives a discarded value, which
    // the next line reports with the first 400 characters of the output.
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << "not JSON: " << run.out.substr(0, 400);
    return report;
}

// Builds the path of one faulty library: "crash" gives faulty_crash.so in the build's directory
// for them.
std::string faulty(const std::string& fault) { return std::string(VAXO_FAULTY_PLUGIN_DIR "/faulty_") + fault + ".so"; }

// Finds a check by name, or gives null when the report has no checks or none of that name. The
// pointer leads into the report, so the report must be kept in a variable for as long as the
// result is used.
const nlohmann::json* check_of(const nlohmann::json& report, const std::string& name) {
    if (!report.contains("checks")) return nullptr;
    for (const nlohmann::json& check : report["checks"])
        if (check["name"] == name) return &check;
    return nullptr;
}

// Joins the failures of all the check's runs, one to a line, so a test can search them with a
// single find. Runs without a failures entry add nothing, and a check that passed gives an empty
// string.
std::string failures_of(const nlohmann::json& check) {
    std::string all;
    for (const nlohmann::json& run : check["runs"])
        if (run.contains("failures"))
            for (const nlohmann::json& failure : run["failures"]) all += failure.get<std::string>() + "\n";
    return all;
}

// Requires a pass from the checks not named. The named ones are left out, not required to fail, so
// callers test the failing one themselves; with both names empty no check is exempt.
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
    // Removes the file of an earlier run, which could otherwise be loaded below although this run
    // wrote none.
    std::remove(junit.c_str());
    int status = -1;
    const nlohmann::json report = validate_json("--level 2 --seed 11 --junit " + junit, &status);
    ASSERT_TRUE(report.contains("checks"));
    const Finished text = workbench("validate --json --level 1 --seed 11 --only versions");
    // Parsed as ordered_json because the plain json type sorts its keys, which would hide whether
    // the seed really comes first.
    EXPECT_EQ(nlohmann::ordered_json::parse(text.out).begin().key(), "seed");
    EXPECT_EQ(report["seed"], 11u);
    EXPECT_EQ(report["checks"].size(), 12u);
    expect_others_pass(report, "");
    // The status follows the failed count alone; a skipped check leaves it at 0.
    EXPECT_EQ(status, report["failed"] == 0 ? 0 : 1);
    // Built from the report's own counts, so it holds whether failed_create ran or was skipped: 11
    // passed and 1 skipped reads "11 passed, 0 failed, 1 skipped".
    EXPECT_EQ(report["summary"], std::to_string(report["passed"].get<int>()) + " passed, " +
                                     std::to_string(report["failed"].get<int>()) + " failed, " +
                                     std::to_string(report["skipped"].get<int>()) + " skipped");
    // Figures and the peak resident memory travel with each check.
    EXPECT_GT(check_of(report, "truncation")->at("figures")["prefixes"].get<double>(), 0);
    EXPECT_GT(check_of(report, "truncation")->at("peak_resident_mib").get<double>(), 1);

    wxXmlDocument xml;
    ASSERT_TRUE(xml.Load(junit));
    // The loader drops whitespace-only text by default, so indentation does not turn up as the
    // root's first child.
    wxXmlNode* suite = xml.GetRoot()->GetChildren();
    ASSERT_TRUE(suite && suite->GetName() == "testsuite");
    EXPECT_EQ(suite->GetAttribute("failures"), wxString::Format("%d", report["failed"].get<int>()));
    int cases = 0;
    // The comparison adds 1 for a testcase element and 0 for other nodes.
    for (wxXmlNode* node = suite->GetChildren(); node; node = node->GetNext()) cases += node->GetName() == "testcase";
    EXPECT_EQ(cases, 12);
}

TEST(Validator, TextOutputStartsWithTheSeedAndEndsWithTheSummary) {
    const Finished run = workbench("validate --level 1 --seed 42 --only round_trip,versions");
    EXPECT_EQ(run.status, 0) << run.out;
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    EXPECT_EQ(run.out.rfind("seed 42\n", 0), 0u) << run.out;
    // The newline in front ties the count to the start of a line, so "12 passed" would not match.
    EXPECT_NE(run.out.find("\n2 passed, 0 failed, 0 skipped\n"), std::string::npos) << run.out;
}

struct FaultCase {
    // Goes into the library's file name and the test's name, so it must be unique and hold just
    // letters, digits and underscores.
    const char* fault;
    const char* check;    // the check meant to catch it
    // Searched for as a substring, so a row can stop before a part that changes from run to run,
    // such as a pid or a directory.
    const char* message;  // part of its failure
    const char* also = "";  // another check whose invariants it breaks too
    bool traced = false;    // what it breaks shows in the steps an --against run compares
    bool needs_address_limit = false;  // caught only where allocations can be made to fail
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }

// One faulty plug-in per rule; each check has at least one that it alone catches.
const FaultCase kFaults[] = {
    {"stale_load", "truncation", "a stale byte from the save buffer's earlier content", "", true},
    {"double_refresh", "panel_events", "2 refresh callbacks, expected one", "lifecycle", true},
    {"mask_bit", "panel_events", "of an unavailable output", "", true},
    {"crash", "packets", "crashed with SIG", "", true},  // SIGSEGV, or SIGABRT from the sanitizers
    {"locale", "locale_and_children", "the process locale changed", "", true},
    {"data_exports", "exports", "vaxo_select is a data object (STT_OBJECT), not a function"},
    {"blank_description", "element_type", "the element type's description is empty", "", true},
    {"select_zero_loads_other", "lifecycle", "with selected 0: element 1, not acted on, changed"},
    {"create_without_memory", "failed_create", "vaxo_create_instance returned 1 with no memory left", "", false, true},
    {"other_packet", "several_elements", "and create another: the packet element"},
    {"aliased_load", "round_trip", "loading the save buffer itself: byte 62"},
    {"negative_version", "versions", "an image of version -32768 does not load as its reference", "", true},
    {"locale_packet", "packet_locales", "in the locale de_DE.UTF-8: packet output_flags[0]", "", true},
    // The host's memory, its process and the message pipe.
    {"host_words", "packets", "vaxo_continuous_stream wrote the host's part of a HostInstance: byte 0 (host_private_0[0])"},
    {"config_write", "packets",
     "vaxo_continuous_stream wrote into the ControllerConfig it was handed as const: byte 13 (controller_index) 0x"},
    {"deleted_write", "packets", "vaxo_continuous_stream wrote into a deleted HostInstance: byte 1136 (translator)"},
    {"close_stdin", "packets", "the check's process changed: descriptor 0 (standard input) was closed"},
    {"chdir", "packets", "the check's process changed: the working directory changed from "},
    {"thread_refresh", "packets", "the refresh callback was called on a thread of the plug-in's"},
    {"daemon", "packets", "the run left 1 process(es) running, killed now: pid "},
    {"fake_done", "packets", "the message pipe held a message without the run's token: \"{\"t\":\"done\"}\""},
};

// Holds no state; it gives TEST_P its parameter type and the whole fault table its suite.
class FaultyPlugin : public testing::TestWithParam<FaultCase> {};

// Judges one faulty library at level 2 with all checks on. The check named in the row must fail
// with the row's message, and the others must pass, which shows that the fault was caught where
// intended and that the run carried on after it.
TEST_P(FaultyPlugin, IsCaughtByItsCheckAndTheRunGoesOn) {
    const FaultCase& fault = GetParam();
    // With no limit no allocation fails, so the fault would not show and the expected failure
    // would not come.
    if (fault.needs_address_limit && kUnderAsan) GTEST_SKIP() << "the sanitizers' allocator takes no address-space limit";
    int status = -1;
    const nlohmann::json report = validate_json("--level 2 --seed 5 --plugin " + faulty(fault.fault), &status);
    // The summary is required first: without it the run broke off, and the lookups below would say
    // little about the fault.
    ASSERT_TRUE(report.contains("summary")) << "the run did not end";
    EXPECT_EQ(status, 1);
    const nlohmann::json* check = check_of(report, fault.check);
    ASSERT_TRUE(check);
    EXPECT_EQ((*check)["verdict"], "failed");
    EXPECT_NE(failures_of(*check).find(fault.message), std::string::npos) << failures_of(*check);
    expect_others_pass(report, fault.check, fault.also);
}

// The faults whose effect a step observes: an --against run names the step.
std::vector<FaultCase> traced_faults() {
    std::vector<FaultCase> traced;
    for (const FaultCase& fault : kFaults)
        if (fault.traced) traced.push_back(fault);
    return traced;
}

// A separate fixture, because a suite's tests run for every list it is instantiated with; sharing
// FaultyPlugin would bring in the rows that are not traced.
class TracedFault : public testing::TestWithParam<FaultCase> {};

TEST_P(TracedFault, AgainstTheRealOneNamesTheFirstDifferingStep) {
    const FaultCase& fault = GetParam();
    // No --plugin is given, so the default library is the one judged and the faulty one is the
    // other side. Only the row's own check runs, since its steps are where the two must part.
    const nlohmann::json report = validate_json(std::string("--level 1 --seed 5 --only ") + fault.check + " --against " +
                                                faulty(fault.fault));
    const nlohmann::json* check = check_of(report, fault.check);
    ASSERT_TRUE(check);
    EXPECT_EQ((*check)["verdict"], "failed");
    // The text stops before the step's number, which depends on the fault.
    EXPECT_NE(failures_of(*check).find("differs from the other library at step "), std::string::npos)
        << failures_of(*check);
}

// Names the instances after their fault, as in
// Faults/FaultyPlugin.IsCaughtByItsCheckAndTheRunGoesOn/crash, so one can be picked with a filter;
// the default would be a bare index.
std::string fault_name(const testing::TestParamInfo<FaultCase>& info) { return info.param.fault; }
INSTANTIATE_TEST_SUITE_P(Faults, FaultyPlugin, testing::ValuesIn(kFaults), fault_name);
INSTANTIATE_TEST_SUITE_P(Faults, TracedFault, testing::ValuesIn(traced_faults()), fault_name);

// fake_done writes a forged end message to the open descriptors and exits with status 0 in the
// middle of the check. The comparison must pass on that first cause rather than merely say that
// steps are absent.
TEST(Validator, AgainstNamesTheFirstFailureOfALibraryThatStoppedEarly) {
    // The faulty one fails first on its message pipe, last on its exit.
    const nlohmann::json report =
        validate_json("--level 1 --seed 5 --only packets --against " + faulty("fake_done") + " --plugin " VAXO_PLUGIN_FILE);
    const std::string failures = failures_of(*check_of(report, "packets"));
    EXPECT_NE(failures.find("the other stopped before it: the message pipe held a message without the run's token"),
              std::string::npos)
        << failures;
}

TEST(Validator, AgainstMustBeAPlugInOfThisInterfaceBeforeAnyCheckRuns) {
    // Two ways to be refused: a file the loader rejects outright, and a library that loads but
    // whose exports have the wrong symbol type.
    const struct {
        std::string library;
        const char* message;
    } cases[] = {
        {"/etc/passwd", "invalid ELF header"},
        {faulty("data_exports"), "vaxo_reset_gui is a data object (STT_OBJECT), not a function"},
    };
    for (const auto& c : cases) {
        const Finished run = workbench("validate --only exports --against " + c.library, "", true);
        // Status 2 marks a run refused at the start, apart from 1 for a run in which a check
        // failed.
        EXPECT_EQ(run.status, 2) << c.library;
        EXPECT_NE(run.out.find("validate: --against " + c.library + ": "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    }
}

TEST(Validator, ALibraryWhosePathIsNoUtf8IsJudgedAsItself) {
    // A faulty library under a name of bytes no locale decodes: its fault is
    // found, so it was the one loaded, and the report still parses.
    const std::string path = testing::TempDir() + "faulty-\xff\xfe.so";
    {
        // The streams live in a block of their own, so both are closed and the copy is flushed
        // before the workbench opens it.
        std::ifstream from(faulty("stale_load"), std::ios::binary);
        std::ofstream to(path, std::ios::binary);
        to << from.rdbuf();
    }
    int status = -1;
    // The single quotes carry the raw bytes through the shell unchanged.
    const nlohmann::json report = validate_json("--level 1 --seed 9 --only truncation --plugin '" + path + "'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(failures_of(*check_of(report, "truncation")).find("a stale byte"), std::string::npos);
    std::remove(path.c_str());
}

TEST(Validator, NoProcessOfARunOutlivesIt) {
    // The library forks, starts a new session and forks again, so the survivor has left the
    // check's process group and its parent has exited. Killing that group would not reach it.
    const nlohmann::json report = validate_json("--level 1 --seed 5 --only packets --plugin " + faulty("daemon"));
    const std::string failures = failures_of(*check_of(report, "packets"));
    const size_t at = failures.find("killed now: pid ");
    ASSERT_NE(at, std::string::npos) << failures;
    // 16 is the length of "killed now: pid "; stoi then reads the digits and stops at the first
    // other character.
    const pid_t survivor = std::stoi(failures.substr(at + 16));
    // Signal 0 sends nothing and just asks whether the pid exists, so the call has to fail.
    EXPECT_NE(kill(survivor, 0), 0) << "pid " << survivor << " still runs";
}

TEST(Validator, ARunOverItsMemoryLimitFailsNamingIt) {
    if (kUnderAsan) GTEST_SKIP() << "no memory limit under the sanitizers";
    // Both libraries ask for 1 GiB, 1024 MiB against the limit of 700. operator new reports the
    // refusal by throwing, while malloc returns null and the memset that follows crashes on it,
    // hence two messages.
    const struct {
        const char* fault;
        const char* message;
    } cases[] = {
        {"memory_hog", "an allocation failed at the --memory-limit of 700 MiB"},  // operator new
        {"memory_hog_malloc", "crashed at the --memory-limit of 700 MiB (an allocation beyond the address space was refused"},
    };
    for (const auto& c : cases) {
        const nlohmann::json report =
            validate_json("--level 1 --seed 5 --only packets,versions --memory-limit 700 --plugin " + faulty(c.fault));
        EXPECT_NE(failures_of(*check_of(report, "packets")).find(c.message), std::string::npos)
            << failures_of(*check_of(report, "packets"));
        // versions runs under the same limit and passes, so 700 MiB is enough for a check that
        // does not reach the planted allocation.
        EXPECT_EQ(check_of(report, "versions")->at("verdict"), "passed");
        EXPECT_GT(check_of(report, "versions")->at("peak_resident_mib").get<double>(), 1);
        // The replay line has to carry the limit, or the repeated run would allocate its 1 GiB and
        // might not fail.
        EXPECT_NE(check_of(report, "packets")->at("runs")[0]["replay"].get<std::string>().find("--memory-limit 700"),
                  std::string::npos);
    }
}

TEST(Validator, UnderMemcheckAHeapOverflowFailsWithValgrindsFirstError) {
    if (kUnderAsan) GTEST_SKIP() << "valgrind does not run sanitized programs";
    // The shell returns a nonzero status when it finds no such program, so a machine without
    // valgrind skips the test.
    if (system("valgrind --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
    const nlohmann::json report =
        validate_json("--memcheck --level 1 --seed 5 --only packets,versions --plugin " + faulty("heap_overflow"));
    // The library writes index 16 of a 16-byte block, a single byte, hence size 1. The place after
    // "at " is left out of the match.
    EXPECT_NE(failures_of(*check_of(report, "packets")).find("memcheck: Invalid write of size 1, at "), std::string::npos)
        << failures_of(*check_of(report, "packets"));
    EXPECT_EQ(check_of(report, "versions")->at("verdict"), "passed") << failures_of(*check_of(report, "versions"));
}

// The same library on both sides must give equal steps, so whatever a step records has to be
// repeatable: a raw address or a time in it would show up here as a difference.
TEST(Validator, AgainstItselfFindsNoDifference) {
    const nlohmann::json report =
        validate_json("--level 1 --seed 3 --only truncation,packets,round_trip --against " VAXO_PLUGIN_FILE);
    EXPECT_EQ(report["failed"], 0) << report.dump(1);
    EXPECT_EQ(report["passed"], 3);
}

TEST(Validator, AFailuresReplayLineRepeatsIt) {
    const nlohmann::json report = validate_json("--level 1 --seed 9 --only truncation --plugin " + faulty("stale_load"));
    // A reference into report, which therefore has to stay alive and unchanged until the end of
    // the test.
    const nlohmann::json& run = check_of(report, "truncation")->at("runs")[0];
    ASSERT_TRUE(run.contains("replay"));
    std::string replay = run["replay"];
    ASSERT_EQ(replay.rfind("vaxo-workbench validate ", 0), 0u) << replay;
    EXPECT_NE(replay.find("--seed 9 --only truncation"), std::string::npos) << replay;
    // Cuts off the program's name and subcommand, since validate_json puts its own in front; the
    // rest, with seed, check and library, is passed on as it stands.
    const nlohmann::json again = validate_json(replay.substr(std::string("vaxo-workbench validate ").size()));
    // The whole texts are compared, so the repeated run must fail at the same place with the same
    // bytes.
    EXPECT_EQ(failures_of(*check_of(again, "truncation")), failures_of(*check_of(report, "truncation")));
}

TEST(Validator, RepetitionsHaveSeedsOfTheirOwnAndTheFirstIsTheRunsSeed) {
    const nlohmann::json report = validate_json("--level 1 --seed 77 --repeat 3 --only truncation");
    const nlohmann::json& runs = check_of(report, "truncation")->at("runs");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0]["seed"], 77u);
    // A set drops duplicates, so three entries left mean that no two repetitions share a seed.
    const std::set<uint64_t> seeds = {runs[0]["seed"], runs[1]["seed"], runs[2]["seed"]};
    EXPECT_EQ(seeds.size(), 3u);

    // Runs at once are the same runs.
    const nlohmann::json parallel = validate_json("--level 1 --seed 77 --repeat 3 --only truncation --jobs 3");
    const nlohmann::json& at_once = check_of(parallel, "truncation")->at("runs");
    ASSERT_EQ(at_once.size(), 3u);
    // Compared by position: with --jobs the report must still list the runs by repetition, not by
    // which finished first, and the figures must not depend on timing.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(at_once[i]["seed"], runs[i]["seed"]);
        EXPECT_EQ(at_once[i]["figures"], runs[i]["figures"]);
    }
}

TEST(Validator, AHangIsTheCheck_sFailureAndTheRunGoesOn) {
    int status = -1;
    // The library forks a child in vaxo_get_ui_parameters and then never returns. versions passes
    // all the same, so the timeout ends the one check and not the run.
    const nlohmann::json report =
        validate_json("--level 1 --seed 1 --only element_type,versions --timeout 3 --plugin " + faulty("hang"), &status);
    EXPECT_EQ(status, 1);
    const std::string failures = failures_of(*check_of(report, "element_type"));
    EXPECT_NE(failures.find("timed out after 3.00 s"), std::string::npos) << failures;
    // The child the hanging call started goes with it, named.
    EXPECT_NE(failures.find("the run left 1 process(es) running, killed now: pid "), std::string::npos) << failures;
    EXPECT_EQ(check_of(report, "versions")->at("verdict"), "passed");

    // The replay keeps the timeout, so it fails the same way as quickly.
    const std::string replay = check_of(report, "element_type")->at("runs")[0]["replay"];
    EXPECT_NE(replay.find(" --timeout 3.00"), std::string::npos) << replay;
    // The replay brings its own --timeout, so this second run also ends after 3 seconds.
    const nlohmann::json again = validate_json(replay.substr(std::string("vaxo-workbench validate ").size()));
    EXPECT_NE(failures_of(*check_of(again, "element_type")).find("timed out after 3.00 s"), std::string::npos);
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
        // Goes through workbench directly because validate_json takes no environment; the second
        // case needs env to remove both display variables.
        const Finished run = workbench(std::string("validate --json --level 1 --seed 2 --only versions,element_type,lifecycle ") +
                                  c.arguments, c.environment);
        const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << run.out;
        // versions needs no display and is the one pass; the other two must be counted as skipped,
        // leave the status at 0 and give their reason.
        EXPECT_EQ(report["passed"], 1) << c.arguments;
        EXPECT_EQ(report["skipped"], 2) << c.arguments;
        EXPECT_EQ(run.status, 0);
        const std::string reason = check_of(report, "lifecycle")->at("runs")[0]["skip_reason"];
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(Validator, CommandLineMistakesAreNamed) {
    // Each row pairs a command line with a part of its message, which mostly quotes the value at
    // fault. For --level the values 0 and 11 lie just outside the range on either side; for --only
    // an empty name is refused alone as well as after a good one.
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
        {"validate --memory-limit lots", "--memory-limit 'lots' is not a number of MiB"},
        {"validate --only round_trip,nosuch", "no check is named 'nosuch'"},
        {"validate --only ,", "--only ',' holds an empty check name"},
        {"validate --only round_trip,", "--only 'round_trip,' holds an empty check name"},
        {"validate --plugin /nonexistent/lib.so", "/nonexistent/lib.so: no such library file"},
        {"validate --bogus", "bogus"},
    };
    for (const auto& c : cases) {
        // Captures standard error, where these messages go; standard output is dropped.
        const Finished run = workbench(c.arguments, "", true);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
    }
}

TEST(Validator, FailingRunsBeyondThoseShownAreCounted) {
    const Finished run =
        workbench("validate --level 1 --seed 9 --repeat 5 --only truncation --plugin " + faulty("stale_load"));
    EXPECT_EQ(run.status, 1) << run.out;
    // All five repetitions fail and the text output shows three of them, which leaves 2 for this
    // line.
    EXPECT_NE(run.out.find("     ... and 2 more failing runs\n"), std::string::npos) << run.out;
}

}  // namespace
