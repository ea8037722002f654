// demo and screenshot run the real panel; the suite's display serves them.
#include "tests/workbench/workbench_fixture.h"

#include <wx/image.h>

namespace {

// Runs the workbench program through run_workbench and judges it from outside: by its exit status,
// its text on out and err, and the image files it leaves in a ScratchDir. The status tells
// outcomes apart: 0 for success, 1 for a file that cannot be read or written, 2 for a language
// without a catalog. Expected texts are matched as pieces of the output, blanks included, so a
// changed label or column width shows up here.
TEST(GuiCommands, DemoMakesTheOverviewsEditAndChecksImageAndPacket) {
    ScratchDir dir;
    const ProgramRun run = run_workbench({"demo", "--screenshot", dir.file("demo.png")}, false);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Read from bit 7 on the left down to bit 0, the lone 0 in fourth place is bit 4, the one bit
    // set in the mask 0x10 (00010000) looked for below.
    EXPECT_NE(run.out.find("\"Digital 1 (8 Bit)\" bit buttons after:  X X X 0 X X X X"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    // The same mask must appear in two listings, at 32 and at 40. The gaps after the field's name
    // differ, so one line cannot satisfy both searches.
    EXPECT_NE(run.out.find("   32  digital8_mask      0x10 (00010000)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("   40  digital8_mask              0x10 (00010000)"), std::string::npos) << run.out;
    // The controller report: its values lined up under the longer label, a blank line between two controllers.
    EXPECT_NE(run.out.find("== Controllers reported\nScanner Controller 1 (index 0, Scanner A)\n"
                           "  offers:   OUT_LASER1_VALUE, OUT_LASER2_VALUE, "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  occupied: OUT_ANALOG10_6 bits 0x3FF (all of it)\n\nScanner Controller 3"), std::string::npos)
        << run.out;
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(dir.file("demo.png"), wxBITMAP_TYPE_PNG));
    EXPECT_GT(shot.GetHeight(), 1200) << "the whole panel, taller than the screen, in one picture";
}

// The job named on the command line is read while the window is built: a
// job that cannot be read still ends the program with its reason.
TEST(GuiCommands, TheWindowGivenAJobItCannotReadSaysWhyAndEnds) {
    ScratchDir dir;
    // Promises one element and stops after the head, so the reader meets neither the element nor
    // the end marker.
    const std::string cut_short = dir.write("cut.vxjob", "[job]\nformat=vaxo-workbench-job\nversion=1\nelements=1\n");
    for (const auto& [job, reason] : {std::pair{dir.file("missing.vxjob"), "no such file"},
                                      std::pair{cut_short, "the job is incomplete"}}) {
        const ProgramRun run = run_workbench({"window", job}, false);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("vaxo-workbench: " + job + ": " + reason), std::string::npos) << run.err;
    }
}

TEST(GuiCommands, ScreenshotOfAnImageForAControllerSetInGerman) {
    ScratchDir dir;
    // Only two outputs are offered, which keeps the panel low: under 400 pixels here against more
    // than 1200 in the demo.
    const std::string ini = dir.write("one.ini", "[Only]\nindex = 0\noutputs = OUT_DIGITAL8_1 OUT_SERIAL2\n");
    const std::string image = dir.write("e.img", make_image(7, {{"output_flags", 0, 1 << 13}}));
    const ProgramRun run = run_workbench(
        {"screenshot", dir.file("p.png"), "--controllers", ini, "--image", image, "--lang", "de"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("wrote " + dir.file("p.png")), std::string::npos);
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(dir.file("p.png"), wxBITMAP_TYPE_PNG));
    EXPECT_LT(shot.GetHeight(), 400) << "one bit group, the pulse row and one serial section";

    // A language named with --lang must exist. The fr_FR environment in the last test is treated
    // more mildly: the program runs on with English labels.
    const ProgramRun unknown = run_workbench({"screenshot", dir.file("q.png"), "--lang", "xx"}, false);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no catalog for language 'xx'"), std::string::npos) << unknown.err;
}

}  // namespace

namespace {

TEST(GuiCommands, ScreenshotWritesTheFormatItsExtensionNames) {
    ScratchDir dir;
    const std::string ini = dir.write("one.ini", "[Only]\nindex = 0\noutputs = OUT_DIGITAL8_1\n");
    // p.JPG shows that the case of the extension does not matter. The icon and cursor magics are
    // built with a length because their first byte is zero, which would otherwise end the string
    // at once.
    const struct {
        const char* file;
        std::string magic;  // the format's first bytes
    } cases[] = {{"p.png", "\x89PNG"}, {"p.JPG", "\xFF\xD8\xFF"}, {"p.jpeg", "\xFF\xD8\xFF"}, {"p.bmp", "BM"},
                 // An icon and a cursor: the panel scaled into 256 x 256 (a width byte of 0 means 256).
                 {"p.ico", std::string("\0\0\1\0\1\0\0\0", 8)}, {"p.cur", std::string("\0\0\2\0\1\0\0\0", 8)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = run_workbench({"screenshot", dir.file(c.file), "--controllers", ini}, false);
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes bytes = read_file(dir.file(c.file));
        // std::min keeps the range inside a file shorter than the magic; such a file then fails
        // the comparison instead of being read past its end.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min(bytes.size(), c.magic.size())), c.magic);
    }
    for (const char* file : {"p.xyz", "noextension"}) {
        SCOPED_TRACE(file);
        const ProgramRun run = run_workbench({"screenshot", dir.file(file), "--controllers", ini}, false);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(dir.file(file) + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(bmp, "), std::string::npos) << "names what it writes: " << run.err;
        EXPECT_TRUE(read_file(dir.file(file)).empty());
    }
}

TEST(GuiCommands, TheLanguageComesFromTheEnvironmentUnlessLangSaysOtherwise) {
    ScratchDir dir;
    const std::string shot = dir.file("demo.png");
    const struct {
        const char* lang_env;
        std::vector<std::string> args;
        const char* label;
    } cases[] = {
        {"de_DE.UTF-8", {"demo", "--screenshot", shot}, "\"Digitalausgang 1 (8 Bit)\" bit buttons after"},
        {"de_DE.UTF-8", {"demo", "--screenshot", shot, "--lang", "en"}, "\"Digital 1 (8 Bit)\" bit buttons after"},
        {"fr_FR.UTF-8", {"demo", "--screenshot", shot}, "\"Digital 1 (8 Bit)\" bit buttons after"},
    };
    for (const auto& c : cases) {
        // The plain command has three arguments and --lang adds two, so the count tells the two
        // German cases apart in a failure message.
        SCOPED_TRACE(std::string(c.lang_env) + (c.args.size() > 3 ? " --lang en" : ""));
        const ProgramRun run = run_workbench(c.args, false, c.lang_env);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.label), std::string::npos) << run.out;
    }
}

}  // namespace
