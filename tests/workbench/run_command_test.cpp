// `vaxo-workbench run` as a user meets it: the built program on a job file,
// its report, JSON, VCD and picture, and its mistakes.
#include "tests/workbench/workbench_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/run_example_job.h"
#include "workbench/window/timeline_drawing.h"

namespace {

// A failed save is recorded as a test failure, but the path is returned all the same, so the
// caller runs on. The file lasts as long as `dir`.
std::string example_job_file(const ScratchDir& dir) {
    std::string error;
    const std::string path = dir.file("example.vxjob");
    EXPECT_TRUE(save_job(path, run_example_job(), error)) << error;
    return path;
}

std::string readme_section(const std::string& heading, const std::string& fence) {
    std::ifstream in(std::string(VAXO_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    // A missing heading makes the inner find return npos, and a search from npos finds nothing, so
    // a missing heading and a missing fence both end in the empty string.
    const size_t start = readme.find(fence + "\n", readme.find(heading));
    if (start == std::string::npos) return "";
    // With the fence "```text" (7 characters) at 100, the block starts at 108; a closing fence at
    // 150 gives 150 - 100 - 7 - 1 = 42 characters, the last line break included.
    return readme.substr(start + fence.size() + 1, readme.find("```", start + fence.size() + 1) - start - fence.size() - 1);
}

// Reads four bytes, highest first: 00 00 02 80 gives 640. An offset past the end throws from at()
// and fails the test.
uint32_t png_word(const Bytes& png, size_t at) {
    return uint32_t{png.at(at)} << 24 | uint32_t{png.at(at + 1)} << 16 | uint32_t{png.at(at + 2)} << 8 | png.at(at + 3);
}

// The README runs examples/job-run.vxjob; VAXO_UPDATE_DOCS=1 rewrites the
// file from the job above when it changes.
const std::string kExampleFile = "examples/job-run.vxjob";

TEST(RunCommand, TheReadmesReportIsWhatRunPrintsForTheExampleJob) {
    const std::string path = std::string(VAXO_SOURCE_DIR) + "/" + kExampleFile;
    const std::string text = job_text(run_example_job());
    // The temporary stream is closed at the end of the statement, so the read below sees the new
    // text. Only the job file is rewritten; the README's report is still compared, and has to be
    // changed by hand.
    if (std::getenv("VAXO_UPDATE_DOCS")) std::ofstream(path, std::ios::binary) << text;
    const Bytes file = read_file(path);
    EXPECT_EQ(std::string(file.begin(), file.end()), text) << path << " differs from the example job";

    const ProgramRun run = run_workbench({"run", path});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string printed = run.out;
    // The report opens with the path as it was given, here an absolute one. It is exchanged for
    // the relative path that the README shows.
    printed.replace(0, path.size(), kExampleFile);
    EXPECT_EQ(readme_section("## Job run", "```text"), printed);
}

TEST(RunCommand, JsonHoldsEachStepsChangesStateAndWarnings) {
    ScratchDir dir;
    const ProgramRun run = run_workbench({"run", "--json", example_job_file(dir)});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    const nlohmann::json& steps = document.at("steps");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[1].at("changes")[0].at("text"), "DIGITAL8_1 bits 3..0 0101");
    // One character for each bit, bit 7 first; x is a bit that no step has set so far. Only bits
    // 3..0 were written here.
    EXPECT_EQ(steps[1].at("state").at("controller_0").at("DIGITAL8_1"), "xxxx0101");
    EXPECT_EQ(steps[2].at("state").at("controller_0").at("LASER1"), "37");
    // An analog value is known as a whole or not at all, so a single x stands for it until a step
    // writes it; the final state below has 512.
    EXPECT_EQ(steps[2].at("state").at("controller_1").at("ANALOG10_1"), "x");
    EXPECT_EQ(steps[4].at("changes")[1].at("sent").at("hex"), "474f0d");
    ASSERT_EQ(document.at("warnings").size(), 1u);
    EXPECT_EQ(document.at("warnings")[0].at("step"), 2);
    const nlohmann::json& final_state = document.at("final");
    ASSERT_EQ(final_state.size(), 2u);
    EXPECT_EQ(final_state[0].at("outputs")[1].at("state"), "1xxx0101");
    // The mask of the bits that are not x: bit 7 and bits 3..0 of "1xxx0101" give 0x80 + 0x0F =
    // 0x8F.
    EXPECT_EQ(final_state[0].at("outputs")[1].at("known"), 0x8F);
    EXPECT_EQ(final_state[1].at("outputs")[0].at("value"), 512);
}

TEST(RunCommand, VcdAndPicturesAreWrittenWhereAsked) {
    ScratchDir dir;
    const std::string job = example_job_file(dir);
    // The display is kept because --picture refuses to run without one, as the mistakes test below
    // checks.
    const ProgramRun run = run_workbench({"run", job, "--vcd", dir.file("run.vcd"), "--picture", dir.file("run.png")},
                                         false);
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes vcd = read_file(dir.file("run.vcd"));
    const std::string text(vcd.begin(), vcd.end());
    EXPECT_NE(text.find("$scope module controller_0 $end"), std::string::npos);
    EXPECT_NE(text.find("$scope module controller_1 $end"), std::string::npos);
    EXPECT_NE(text.find("$var wire 8 ! LASER1 $end"), std::string::npos) << text;

    // Two controllers: headings, LASER1, DIGITAL8_1 bits 7 and 3..0, PULSE,
    // SERIAL1; ANALOG10_1. One column per element.
    const TimelineMetrics metrics;
    const Bytes png = read_file(dir.file("run.png"));
    // The size is read from the words at 16 and 20, behind the 8 signature bytes and the first
    // chunk's length and type; a shorter file stops the test here.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png_word(png, 16), static_cast<uint32_t>(metrics.label_width + 5 * metrics.column_width));
    // Two headings, one row for LASER1, five for the bits of DIGITAL8_1, and one each for PULSE,
    // SERIAL1 and ANALOG10_1 make 11.
    EXPECT_EQ(png_word(png, 20), static_cast<uint32_t>(metrics.header_height + 11 * metrics.row_height));

    // Same option with another file ending: the ending picks the picture format.
    ASSERT_EQ(run_workbench({"run", job, "--picture", dir.file("run.svg")}, false).status, 0);
    const Bytes svg = read_file(dir.file("run.svg"));
    const std::string svg_text(svg.begin(), svg.end());
    EXPECT_NE(svg_text.find("<svg"), std::string::npos);
    EXPECT_NE(svg_text.find("width=\"" + std::to_string(metrics.label_width + 5 * metrics.column_width)),
              std::string::npos);
    EXPECT_NE(svg_text.find("Laser bit 7"), std::string::npos);
}

TEST(RunCommand, MistakesAreNamedAndWriteNothing) {
    ScratchDir dir;
    const std::string job = example_job_file(dir);
    // Status 1 is for a command that could not be carried out, 2 for a command line without its
    // JOB. The run.txt case keeps the display, so that the file ending is what gets refused and
    // not the missing display.
    const struct {
        std::vector<std::string> args;
        bool headless;
        int status;
        std::string message;
    } cases[] = {
        {{"run", dir.file("missing.vxjob")}, true, 1, "missing.vxjob"},
        {{"run", job, "--picture", dir.file("run.png")}, true, 1, "run needs a display"},
        {{"run", job, "--picture", dir.file("run.txt")}, false, 1, "run.txt"},
        {{"run", job, "--controllers", dir.file("none.ini")}, true, 1, "none.ini"},
        {{"run"}, true, 2, "JOB"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_workbench(c.args, c.headless);
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Opening for reading does not create a file, so a failed open shows that the refused runs
    // left none behind.
    EXPECT_FALSE(std::ifstream(dir.file("run.png")).good());
    EXPECT_FALSE(std::ifstream(dir.file("run.txt")).good());
}

}  // namespace
