// The headless subcommands end to end: the built program on small fixture
// files, good and bad, without a display.
#include "workbench_fixture.h"

#include "plugin/output_flags.h"

namespace {

TEST(CommandLine, InspectShowsWhatAnOldVersionLacksAndTheDefaults) {
    ScratchDir dir;
    const std::string path =
        dir.write("v3.img", make_image(3, {{"output_flags", 0, OUT_DIGITAL8_1}, {"controller_index", 0, 2}}));
    const ProgramRun run = run_workbench({"inspect", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("version 3 (loads as version 3), 61 bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("OUT_DIGITAL8_1"), std::string::npos);
    EXPECT_NE(run.out.find("controller_index   2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("serial_text1       \"[CR][LF]\"   [not in version 3: default]"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("digital32_value    0x00000000   [not"), std::string::npos) << "version 3 holds it";
}

TEST(CommandLine, InspectJsonMarksMissingFields) {
    ScratchDir dir;
    const std::string path = dir.write("v1.img", make_image(-3, {{"pulse_duration_us", 0, 1234}}));
    const ProgramRun run = run_workbench({"--json", "inspect", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"version\":-3,\"loads_as\":1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("{\"name\":\"pulse_duration_us\",\"offset\":48,\"present\":true,\"value\":1234}"),
              std::string::npos);
    EXPECT_NE(run.out.find("{\"name\":\"digital32_value\",\"offset\":52,\"present\":false,\"value\":0}"),
              std::string::npos);
}

struct BadInput {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the fixture file
    Bytes content;                  // empty: the file does not exist
    const char* message;
};

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, NameTheFileAndTheProblemAndFail) {
    ScratchDir dir;
    const BadInput& bad = GetParam();
    const std::string path = bad.content.empty() ? dir.file("absent.img") : dir.write("input.img", bad.content);
    std::vector<std::string> args;
    for (const std::string& arg : bad.args) args.push_back(arg == "@" ? path : arg == "@out" ? dir.file("out.img") : arg);
    const ProgramRun run = run_workbench(args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(dir.file("out.img")).empty()) << "nothing may be written";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    testing::Values(
        BadInput{"missing", {"inspect", "@"}, {}, "no such file"},
        BadInput{"missing_upgrade", {"upgrade", "@", "@out"}, {}, "no such file"},
        BadInput{"one_byte", {"inspect", "@"}, Bytes{7}, "too short to hold a version"},
        BadInput{"v7_cut_short", {"packet", "@"}, make_image(7, {}, 300), "a version 7 image needs 471"},
        BadInput{"v4_cut_short", {"upgrade", "@", "@out"}, make_image(4, {}, 67), "a version 4 image needs 68"},
        BadInput{"too_long", {"inspect", "@"}, Bytes(500, 0), "an image holds at most 472"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, UpgradeWritesVersion7KeepingTheOldFields) {
    ScratchDir dir;
    const Bytes old_image = make_image(4, {{"output_flags", 0, OUT_ANALOG16_2 | (1u << 19)},
                                           {"analog16_value", 1, 4321},
                                           {"digital8_value", 0, 0xFF},
                                           {"digital8_mask", 0, 0x0F},
                                           {"controller_index", 0, 5}});
    const std::string in = dir.write("v4.img", old_image);
    const ProgramRun run = run_workbench({"upgrade", in, dir.file("v7.img")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes upgraded = read_file(dir.file("v7.img"));
    ASSERT_EQ(upgraded.size(), kImageSize);
    const DecodedImage before = decode_image(old_image);
    DecodedImage after = decode_image(upgraded);
    EXPECT_EQ(after.version, 7);
    for (size_t i = 2; i < before.fields.size(); ++i) {  // all but version and length
        EXPECT_EQ(before.fields[i].values, after.fields[i].values) << before.fields[i].layout->name;
        EXPECT_EQ(before.fields[i].text, after.fields[i].text) << before.fields[i].layout->name;
    }
    EXPECT_EQ(find_field(after, "serial_text2")->text, "[CR][LF]");
}

TEST(CommandLine, PacketDecodesWhatThePluginBuilds) {
    ScratchDir dir;
    Bytes image = make_image(7, {{"output_flags", 0, OUT_DIGITAL8_1},
                                 {"digital8_value", 0, 0xFF},
                                 {"digital8_mask", 0, 0x0F},
                                 {"pulse_flags", 0, 1},
                                 {"controller_index", 0, 4}});
    const std::string text = "A[CR]B[LF]";
    std::copy(text.begin(), text.end(), image.begin() + 68);
    const std::string path = dir.write("p.img", image);
    const ProgramRun run = run_workbench({"packet", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("status 1, controller 4, code -2, flags 0x01000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("header.pulse_duration_us   500000"), std::string::npos);
    EXPECT_NE(run.out.find("digital8_value             0x0F (00001111)"), std::string::npos);
    EXPECT_NE(run.out.find("serial_text1               \"A\\rB\\n\""), std::string::npos) << run.out;
}

TEST(CommandLine, ControllerFileWithUnknownOutputNamesFileLineGroupAndName) {
    ScratchDir dir;
    const std::string ini = dir.write("set.ini",
                                      "# two controllers\n"
                                      "[Left]\nindex = 0\noutputs = OUT_DIGITAL8_1\n"
                                      "[Right]\nindex = 1\noutputs = OUT_SERIAL1 OUT_DIGITAL64\n");
    const std::string image = dir.write("p.img", make_image(7, {}));
    const ProgramRun run = run_workbench({"--controllers", ini, "packet", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(ini + ":7: [Right] outputs: unknown output name 'OUT_DIGITAL64'"), std::string::npos)
        << run.err;
}

TEST(CommandLine, CommandsOutsideTheHeadlessOnesSayWhatIsWrong) {
    const ProgramRun demo = run_workbench({"demo"});
    EXPECT_EQ(demo.status, 1);
    EXPECT_NE(demo.err.find("demo needs a display"), std::string::npos) << demo.err;

    const ProgramRun unknown = run_workbench({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);

    const ProgramRun missing_arg = run_workbench({"upgrade", "only-one"});
    EXPECT_EQ(missing_arg.status, 2);
    EXPECT_NE(missing_arg.err.find("upgrade takes IN OUT"), std::string::npos) << missing_arg.err;
}

TEST(CommandLine, WrongPluginPathIsNamed) {
    ScratchDir dir;
    const std::string image = dir.write("p.img", make_image(7, {}));
    const ProgramRun run = run_workbench({"--plugin", dir.file("nope.so"), "packet", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("plug-in '" + dir.file("nope.so") + "': no such file"), std::string::npos) << run.err;
}

}  // namespace
