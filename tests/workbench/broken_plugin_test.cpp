// The built program against plug-ins that break the contract (broken/): a
// bad result, a print, an exit, closed descriptors or a changed working
// directory while loading. Each is reported or kept away from the results,
// never a crash and never a silent success.
#include "tests/workbench/workbench_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The result is a path built from the fault's name alone: "save_null" gives broken_save_null.so in
// the configured directory, so each name in the tables below must match a plug-in built with that
// FAULT.
std::string broken(const std::string& fault) {
    return std::string(VAXO_BROKEN_PLUGIN_DIR) + "/broken_" + fault + ".so";
}

// "@img" stands for a good image file, "@out" for a file to write.
std::vector<std::string> expanded(const std::vector<std::string>& args, const ScratchDir& dir) {
    // Only a whole argument equal to a placeholder is replaced; anything else passes through
    // unchanged. The paths point into dir, so dir must outlive the run that uses them.
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        // The image is written as a side effect of the expansion. Its 7 is the version the upgrade
        // rows look for in "in.img: version 7".
        if (arg == "@img") out.push_back(dir.write("in.img", make_image(7, {})));
        else if (arg == "@out") out.push_back(dir.file("out.img"));
        else if (arg == "@out.png") out.push_back(dir.file("out.png"));
        else out.push_back(arg);
    }
    return out;
}

// Any failure of stat counts as absent, not just a missing file.
bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

struct BrokenResult {
    const char* fault;
    std::vector<std::string> args;
    // Looked for in standard error right after "from ", so it must be the export at fault, even
    // when the command calls others first.
    const char* export_name;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing row, such
// as "save_null upgrade". Every row needs at least one argument, because front() on an empty
// vector is undefined.
void PrintTo(const BrokenResult& c, std::ostream* out) { *out << c.fault << " " << c.args.front(); }

class BrokenResults : public testing::TestWithParam<BrokenResult> {};

TEST_P(BrokenResults, AreReportedWithTheExportAndWriteNothing) {
    ScratchDir dir;
    std::vector<std::string> args = expanded(GetParam().args, dir);
    // Options are appended, never put in front, so args.front() remains the command that the
    // checks below test.
    args.insert(args.end(), {"--plugin", broken(GetParam().fault)});
    const bool gui = args.front() == "demo" || args.front() == "window";
    if (args.front() == "demo") args.insert(args.end(), {"--screenshot", dir.file("demo.png")});
    const ProgramRun run = run_workbench(args, !gui);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string("vaxo-workbench: plug-in returned ")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string("from ") + GetParam().export_name), std::string::npos) << run.err;
    // Nothing at all may reach standard output, so a command that prints part of its result before
    // noticing the fault fails here.
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(exists(dir.file("out.img")));
}

// A fault is repeated across commands because each one reaches the broken export in its own way:
// save_null has to be caught by upgrade, demo and window alike.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenResults,
    testing::Values(BrokenResult{"save_null", {"upgrade", "@img", "@out"}, "vaxo_get_save_data"},
                    BrokenResult{"save_null", {"demo"}, "vaxo_get_save_data"},
                    BrokenResult{"save_null", {"window"}, "vaxo_get_save_data"},
                    BrokenResult{"save_null_full", {"upgrade", "@img", "@out"}, "vaxo_get_save_data"},
                    BrokenResult{"save_empty", {"upgrade", "@img", "@out"}, "vaxo_get_save_data"},
                    BrokenResult{"save_overlong", {"upgrade", "@img", "@out"}, "vaxo_get_save_data"},
                    BrokenResult{"save_overlong", {"demo"}, "vaxo_get_save_data"},
                    BrokenResult{"packet_garbage", {"packet", "@img"}, "vaxo_get_bin_value"},
                    BrokenResult{"packet_garbage", {"demo"}, "vaxo_get_bin_value"},
                    BrokenResult{"packet_null", {"packet", "--json", "@img"}, "vaxo_get_bin_value"},
                    BrokenResult{"packet_header", {"packet", "@img"}, "vaxo_get_bin_value"},
                    BrokenResult{"icon_garbage", {"demo"}, "vaxo_get_ui_parameters"}));

struct Misbehaviour {
    const char* fault;
    std::vector<std::string> args;
    int status;
    // An empty string is found at position 0 of any text, so a row with "" here checks nothing
    // about standard error.
    const char* on_stderr;  // a line standard error holds
    const char* on_stdout;  // how the results start ("" for none)
    // Null, the default, skips the file check, so rows for commands that only print can leave it
    // out.
    const char* writes = nullptr;  // the file the command makes in the scratch folder when it succeeds
};
void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.fault << " " << c.args.front(); }

class Misbehaviours : public testing::TestWithParam<Misbehaviour> {};

// Run from the scratch folder with relative paths, so that a plug-in that
// changes the working directory would take the output elsewhere.
TEST_P(Misbehaviours, NeitherReachTheResultsNorPassForSuccess) {
    ScratchDir dir;
    std::vector<std::string> args = expanded(GetParam().args, dir);
    // Turns the scratch paths into bare names, for example the expanded "@img" into "in.img".
    // rfind with position 0 matches only at the start, so arguments such as "shot.png" stay as
    // they are.
    for (std::string& arg : args)
        if (arg.rfind(dir.file(""), 0) == 0) arg = arg.substr(dir.file("").size());
    // Added after the prefixes are stripped and before the chdir below, so the plug-in directory
    // has to be an absolute path.
    args.insert(args.end(), {"--plugin", broken(GetParam().fault)});
    const bool gui = args.front() == "screenshot";
    // This moves the test process itself and is not undone, so tests that run later in the same
    // process cannot count on the directory it started in.
    ASSERT_EQ(::chdir(dir.file("").c_str()), 0);
    const ProgramRun run = run_workbench(args, !gui);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().on_stderr), std::string::npos) << run.err;
    // Compares only the beginning: with "{" just the first character counts, which is enough to
    // catch a plug-in's print placed ahead of the JSON.
    EXPECT_EQ(run.out.substr(0, std::string(GetParam().on_stdout).size()), GetParam().on_stdout) << run.out;
    // An empty prefix would match any output, so rows that expect none need this exact comparison.
    if (std::string(GetParam().on_stdout).empty()) {
        EXPECT_EQ(run.out, "");
    }
    // Parses the whole output, which also catches stray text after the JSON. args[1] is read only
    // once the command is known to be packet, whose rows all have a second argument.
    if (run.status == 0 && args.front() == "packet" && args[1] == "--json") {
        EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    }
    if (GetParam().writes) {
        // Works in both directions: the file must exist after status 0 and must not after a
        // failure, so load_exits may not leave a partial out.img.
        EXPECT_EQ(exists(dir.file(GetParam().writes)), run.status == 0) << GetParam().writes;
    }
}

// load_exits and call_exits end the process with status 0, yet their rows expect 1: the plug-in's
// own exit status must not become the program's.
INSTANTIATE_TEST_SUITE_P(
    Faults, Misbehaviours,
    testing::Values(
        Misbehaviour{"load_prints", {"packet", "--json", "@img"}, 0, "the plug-in says hello\n", "{"},
        Misbehaviour{"load_exits", {"packet", "@img"}, 1, "the plug-in ended the process while loading\n", ""},
        Misbehaviour{"load_exits", {"upgrade", "@img", "@out"}, 1, "the plug-in ended the process while loading\n", "",
                     "out.img"},
        Misbehaviour{"load_exits", {"screenshot", "shot.png"}, 1, "the plug-in ended the process while loading\n", "",
                     "shot.png"},
        Misbehaviour{"call_exits", {"packet", "@img"}, 1, "the plug-in ended the process during vaxo_get_bin_value\n", ""},
        Misbehaviour{"load_closes", {"packet", "@img"}, 0, "", "in.img: vaxo_get_bin_value: status 1"},
        Misbehaviour{"load_closes", {"upgrade", "@img", "@out"}, 0, "", "in.img: version 7", "out.img"},
        Misbehaviour{"load_chdir", {"upgrade", "@img", "@out"}, 0, "", "in.img: version 7", "out.img"},
        Misbehaviour{"load_chdir", {"screenshot", "shot.png"}, 0, "", "wrote shot.png", "shot.png"}));

// Started without some of descriptors 0 to 2: no file and no display
// connection may take their numbers, and results with no standard output to
// go to are a failure, not a silent success (or a lost connection).
struct ClosedDescriptors {
    std::vector<std::string> args;
    // In shell syntax "<&-" closes descriptor 0, ">&-" closes 1 and "2>&-" closes 2; one string
    // can hold several.
    const char* closed;  // the shell's redirections that close them
    int status;
    const char* on_stderr;  // all of standard error
    const char* on_stdout;  // how the results start ("" for none)
    const char* writes = nullptr;
};
void PrintTo(const ClosedDescriptors& c, std::ostream* out) { *out << c.args.front() << " " << c.closed; }

class StartedWithout : public testing::TestWithParam<ClosedDescriptors> {};

TEST_P(StartedWithout, ClosedDescriptorsKeepResultsAndFilesApart) {
    ScratchDir dir;
    std::vector<std::string> args = expanded(GetParam().args, dir);
    // A table row can name a plug-in in short form: "broken_load_prints" loses its 7-character
    // prefix and broken() turns "load_prints" into the full path.
    for (std::string& arg : args)
        if (arg.rfind("broken_", 0) == 0) arg = broken(arg.substr(7));
    const bool gui = args.front() == "demo" || args.front() == "screenshot";
    // The same path that "@out.png" expands to, so the demo row can name "out.png" in writes like
    // the screenshot rows.
    if (args.front() == "demo") args.insert(args.end(), {"--screenshot", dir.file("out.png")});
    const ProgramRun run = run_workbench(args, !gui, "C.UTF-8", "", GetParam().closed);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // Compared in full, unlike the search in Misbehaviours, so an extra warning fails the test.
    EXPECT_EQ(run.err, GetParam().on_stderr);
    EXPECT_EQ(run.out.substr(0, std::string(GetParam().on_stdout).size()), GetParam().on_stdout) << run.out;
    // The prefix check would miss a greeting printed later in the output. This matters for
    // load_prints with descriptor 2 closed, where the text must not end up among the results.
    EXPECT_EQ(run.out.find("the plug-in says hello"), std::string::npos) << run.out;
    // Checked whatever the status: screenshot without standard output fails with 1 because it
    // cannot report, but the picture is still expected on disk.
    if (GetParam().writes) {
        EXPECT_TRUE(exists(dir.file(GetParam().writes))) << GetParam().writes;
    }
}

// The ending is the system's text for EBADF, compared word for word, which is why the runs use a
// fixed locale.
constexpr const char* kNoOutput = "vaxo-workbench: cannot write to standard output: Bad file descriptor\n";

// Rows that close descriptor 1 expect kNoOutput and status 1; those that close only 0 or 2 must
// succeed. Paths are not shortened here, so upgrade's output starts with the "/" of an absolute
// path.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, StartedWithout,
    testing::Values(ClosedDescriptors{{"--version"}, ">&-", 1, kNoOutput, ""},
                    ClosedDescriptors{{"packet", "@img"}, "<&- >&-", 1, kNoOutput, ""},
                    ClosedDescriptors{{"screenshot", "@out.png"}, ">&-", 1, kNoOutput, "", "out.png"},
                    ClosedDescriptors{{"demo"}, "<&- >&-", 1, kNoOutput, "", "out.png"},
                    ClosedDescriptors{{"screenshot", "@out.png"}, "<&- 2>&-", 0, "", "wrote ", "out.png"},
                    ClosedDescriptors{{"upgrade", "@img", "@out", "--plugin", "broken_load_prints"}, "2>&-", 0, "",
                                      "/", "out.img"}));

// A full disk under standard output is a failure of every command that
// prints, with one line saying so.
class FullOutput : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(FullOutput, FailsWithOneLine) {
    ScratchDir dir;
    const std::vector<std::string> args = expanded(GetParam(), dir);
    const bool gui = args.front() == "demo";
    // Writes to /dev/full fail with ENOSPC. With buffered output the error may show only at the
    // flush, so a command that ignores that result would wrongly exit with 0.
    const ProgramRun run = run_workbench(args, !gui, "C.UTF-8", "/dev/full");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "vaxo-workbench: cannot write to standard output: No space left on device\n");
}

// The help texts are included because they print too, and must not report success when nothing was
// written.
INSTANTIATE_TEST_SUITE_P(Commands, FullOutput,
                         testing::Values(std::vector<std::string>{"packet", "@img"},
                                         std::vector<std::string>{"inspect", "--json", "@img"},
                                         std::vector<std::string>{"upgrade", "@img", "@out"},
                                         std::vector<std::string>{"demo", "--screenshot", "@out.png"},
                                         std::vector<std::string>{"validate", "--only", "exports"},
                                         std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"packet", "--help"}));

}  // namespace
