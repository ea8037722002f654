// demo and screenshot run the real panel; the suite's display serves them.
#include "workbench_fixture.h"

#include <wx/image.h>

namespace {

TEST(GuiCommands, DemoMakesTheOverviewsEditAndChecksImageAndPacket) {
    ScratchDir dir;
    const ProgramRun run = run_workbench({"demo", "--screenshot", dir.file("demo.png")}, false);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\"Digital 1 (8 Bit)\" bit buttons after:  X X X 0 X X X X"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("   32  digital8_mask      0x10 (00010000)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("   40  digital8_mask              0x10 (00010000)"), std::string::npos) << run.out;
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(dir.file("demo.png"), wxBITMAP_TYPE_PNG));
    EXPECT_GT(shot.GetHeight(), 1200) << "the whole panel, taller than the screen, in one picture";
}

TEST(GuiCommands, ScreenshotOfAnImageForAControllerSetInGerman) {
    ScratchDir dir;
    const std::string ini = dir.write("one.ini", "[Only]\nindex = 0\noutputs = OUT_DIGITAL8_1 OUT_SERIAL2\n");
    const std::string image = dir.write("e.img", make_image(7, {{"output_flags", 0, 1 << 13}}));
    const ProgramRun run = run_workbench(
        {"screenshot", dir.file("p.png"), "--controllers", ini, "--image", image, "--lang", "de"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("wrote " + dir.file("p.png")), std::string::npos);
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(dir.file("p.png"), wxBITMAP_TYPE_PNG));
    EXPECT_LT(shot.GetHeight(), 400) << "one bit group, the pulse row and one serial section";

    const ProgramRun unknown = run_workbench({"screenshot", dir.file("q.png"), "--lang", "xx"}, false);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no catalog for language 'xx'"), std::string::npos) << unknown.err;
}

}  // namespace
