// The built program on the command line, without a display: what each kind
// of command line gives, inputs that are not what they seem, outputs that
// must not be replaced, and JSON a parser takes.
#include "tests/workbench/workbench_fixture.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vaxo/output_flags.h>
#include "hostside/formats/output_names.h"

namespace {

// One command line and what must come of it. The expected text is a prefix, so the rows with an
// empty `first_line`, such as `lang_en`, match whatever is printed and in effect check the exit
// status alone.
struct LineCase {
    const char* name;
    std::vector<std::string> args;  // "@img" stands for a good image file
    int status;
    bool on_stdout;                 // where the first line is looked for
    std::string first_line;         // the first line starts with it
    bool usage = false;             // the usage follows on standard error
};
// googletest finds this overload by argument-dependent lookup and prints the case's name in its
// reports; without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }


// Holds no state. Each row makes its own ScratchDir in the test body, so rows do not depend on one
// another or on the order they run in.
class CommandLines : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, GiveTheirStatusAndFirstLine) {
    ScratchDir dir;
    const std::string image = dir.write("good.img", make_image(7, {}));
    std::vector<std::string> args;
    // Only an argument that equals "@img" as a whole is replaced. The image is written for every
    // row, also for those like `version` that never name it.
    for (const std::string& arg : GetParam().args) args.push_back(arg == "@img" ? image : arg);
    const ProgramRun run = run_workbench(args);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    // The usage and error rows look at standard error, the rows that succeed at standard output.
    // The whole stream is printed on a mismatch, because the first line alone rarely explains a
    // wrong one.
    const std::string& shown = GetParam().on_stdout ? run.out : run.err;
    // The actual line is cut to the length of the expected one before comparing. For "{" only one
    // character is compared, which is enough to tell JSON from the plain listing.
    EXPECT_EQ(first_line(shown).substr(0, GetParam().first_line.size()), GetParam().first_line) << shown;
    if (GetParam().usage) {
        // The leading newline in the searched text means the usage has to start on a line of its
        // own after the message, so it cannot pass as the first line.
        EXPECT_NE(run.err.find("\nUsage: vaxo-workbench"), std::string::npos) << "the usage follows: " << run.err;
    }
}

// The statuses keep two kinds of failure apart: 2 for a command line that is wrong in itself, 1
// for a correct one that cannot be carried out, as `demo` without a display. A new row needs a
// unique name of letters, digits and underscores, since the function at the end turns it into the
// googletest name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLines,
    testing::Values(
        LineCase{"version", {"--version"}, 0, true, std::string("vaxo-workbench ") + VAXO_VERSION},
        LineCase{"help", {"--help"}, 0, true, "Usage: vaxo-workbench [-h]"},
        LineCase{"command_help", {"upgrade", "-h"}, 0, true, "Usage: vaxo-workbench upgrade [-h]"},
        LineCase{"unknown_option", {"--frob", "inspect", "@img"}, 2, false,
                 "vaxo-workbench: Unknown long option 'frob'", true},
        LineCase{"option_of_another_command", {"inspect", "--image", "x", "@img"}, 2, false,
                 "vaxo-workbench: Unknown long option 'image'", true},
        LineCase{"missing_option_value", {"packet", "@img", "--controllers"}, 2, false,
                 "vaxo-workbench: Option 'controllers' requires a value.", true},
        LineCase{"unknown_command", {"frobnicate"}, 2, false, "vaxo-workbench: unknown command 'frobnicate'", true},
        LineCase{"missing_parameter", {"upgrade", "only-one"}, 2, false,
                 "vaxo-workbench: The required parameter 'OUT' was not specified.", true},
        LineCase{"extra_parameter", {"inspect", "@img", "more"}, 2, false, "vaxo-workbench: Unexpected parameter 'more'", true},
        LineCase{"lang_without_catalog", {"--lang", "xx", "inspect", "@img"}, 2, false,
                 "vaxo-workbench: --lang: no catalog for language 'xx'"},
        LineCase{"lang_en", {"--lang", "en", "inspect", "@img"}, 0, true, ""},
        LineCase{"lang_in_capitals", {"--lang", "EN", "inspect", "@img"}, 0, true, ""},
        LineCase{"lang_of_a_region", {"--lang", "en_GB", "inspect", "@img"}, 0, true, ""},
        LineCase{"lang_catalog_in_capitals", {"--lang", "DE", "packet", "@img"}, 0, true, ""},
        LineCase{"options_before_and_after", {"--json", "packet", "@img", "--lang", "de"}, 0, true, "{"},
        LineCase{"validate_bad_level", {"validate", "--level", "11"}, 2, false,
                 "vaxo-workbench: validate: --level '11' is not 1 to 10"},
        LineCase{"display_needed", {"demo"}, 1, false, "vaxo-workbench: demo needs a display"}),
    [](const auto& info) { return std::string(info.param.name); });

// One input that must be refused. An argument such as "@fifo" names an entry of the scratch
// directory, "@zero" and "@proc" name system files, and "@img" is the good image that lets a
// controller-set row fail for its controller set only.
struct InputCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the input
    const char* problem;            // after "INPUT: "
};
// Gives failure reports the row's name in place of a byte dump.
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }


class OddInputs : public testing::TestWithParam<InputCase> {};

// Each input kind once for every reader: images, controller sets, jobs.
TEST_P(OddInputs, AreRefusedByTypeAndSizeBeforeAnythingIsRead) {
    // Every kind of input is created for every row, so a row only has to pick one by name. These
    // are assertions because a missing folder or FIFO would give "no such file" and hide what is
    // being tested.
    ScratchDir dir;
    const std::string image = dir.write("good.img", make_image(7, {}));
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    // Nobody ever writes to this FIFO. Opening it for reading in the ordinary blocking way would
    // wait for a writer without end, so a reader that opens before it looks at the type would hang
    // here instead of failing.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    // 100 << 20 is 104857600, the byte count that the `_100_mb` rows expect in their messages.
    // Change both together.
    ASSERT_EQ(truncate(dir.write("huge", std::string()).c_str(), 100 << 20), 0);  // sparse: no disk used
    // A regular file within the size limits, so the type and size checks let it pass and the
    // refusal has to come from looking at the content.
    dir.write("empty", std::string());
    std::vector<std::string> args;
    std::string input;
    // `input` keeps the path last put in for a mark, because the expected message below must name
    // it. A row may therefore hold only one mark besides "@img"; with two, the message would be
    // compared with the second.
    for (const std::string& arg : GetParam().args) {
        // "@img" has to be excluded here, or it would overwrite `input` with a path named "img" in
        // the scratch directory, and the message would be checked against the wrong file.
        if (arg[0] == '@' && arg != "@img")
            input = arg == "@zero" ? "/dev/zero" : arg == "@proc" ? "/proc/self/status" : dir.file(arg.substr(1));
        args.push_back(arg == "@img" ? image : arg[0] == '@' ? input : arg);
    }
    const ProgramRun run = run_workbench(args);
    EXPECT_EQ(run.status, 1);
    // The whole of standard error is compared, not searched, so an extra warning or a second
    // message for the same input also fails the row.
    EXPECT_EQ(run.err, "vaxo-workbench: " + input + ": " + GetParam().problem + "\n");
    EXPECT_TRUE(run.out.empty()) << run.out;
}

// The limits differ by reader: 472 bytes for an image, 4194304 (4 << 20) for a controller set. In
// the `/proc` row the reported size of 0 tells nothing, so the limit must also hold while reading;
// that is why its message says "more than 472" and gives no exact size.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OddInputs,
    testing::Values(
        InputCase{"image_folder", {"inspect", "@folder"}, "is a directory, not a file"},
        InputCase{"image_fifo", {"inspect", "@fifo"}, "is a FIFO (named pipe), not a regular file"},
        InputCase{"image_dev_zero", {"packet", "@zero"}, "is a character device, not a regular file"},
        InputCase{"image_100_mb", {"upgrade", "@huge", "out.img"}, "is 104857600 bytes; a saved image holds at most 472"},
        InputCase{"image_empty", {"inspect", "@empty"}, "not a saved image: 0 bytes, too short to hold a version"},
        InputCase{"image_larger_than_stat_says", {"inspect", "@proc"},  // stat gives 0 bytes
                  "holds more than 472 bytes; a saved image holds at most 472"},
        InputCase{"controllers_folder", {"--controllers", "@folder", "packet", "@img"}, "is a directory, not a file"},
        InputCase{"controllers_fifo", {"--controllers", "@fifo", "packet", "@img"},
                  "is a FIFO (named pipe), not a regular file"},
        InputCase{"controllers_dev_zero", {"--controllers", "@zero", "packet", "@img"},
                  "is a character device, not a regular file"},
        InputCase{"controllers_100_mb", {"--controllers", "@huge", "packet", "@img"},
                  "is 104857600 bytes; a controller set holds at most 4194304"},
        InputCase{"controllers_empty", {"--controllers", "@empty", "packet", "@img"},
                  "no controller groups (an empty controller set is an error)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two rules for outputs in one test: a device is refused and left as it was, whether reached
// through a link or directly, and a link to a regular file is followed, so that its target gets
// the new content.
TEST(CommandLine, UpgradeRefusesAnOutputThatIsADeviceAndWritesThroughASymlink) {
    ScratchDir dir;
    // A valid image, so a refusal in the loop can only be about the output.
    const std::string in = dir.write("v4.img", make_image(4, {{"controller_index", 0, 5}}));
    ASSERT_EQ(symlink("/dev/full", dir.file("to-full").c_str()), 0);
    // Character device 1,7 is what /dev/full is on Linux. Without the right to make device nodes
    // the call fails, `have_device` is false, and only the symlink half of the loop runs.
    const bool have_device = mknod(dir.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;  // as /dev/full
    for (const std::string device : {"to-full", "full"}) {
        if (device == "full" && !have_device) continue;  // mknod needs root
        const ProgramRun run = run_workbench({"upgrade", in, dir.file(device)});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "vaxo-workbench: " + dir.file(device) +
                               ": is a character device, not a regular file: nothing written\n");
        // stat follows links, so for "to-full" it looks at the device behind the link. Had the
        // program put a new file in the link's place, for example by renaming one over it, this
        // would find a regular file and fail.
        struct stat info;
        ASSERT_EQ(stat(dir.file(device).c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << device << " is still a device";
    }
    // Three bytes of old content: a target that was not rewritten would still have size 3, not
    // kImageSize.
    const std::string target = dir.write("target.img", std::string("old"));
    // The link's text is relative and is resolved from the directory that holds the link, so it
    // reaches target.img in the scratch directory whatever the working directory is.
    ASSERT_EQ(symlink("target.img", dir.file("link.img").c_str()), 0);
    const ProgramRun run = run_workbench({"upgrade", in, dir.file("link.img")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Read through the target's own path, not through the link, to show that the bytes arrived in
    // the file the link points to.
    EXPECT_EQ(read_file(target).size(), kImageSize);
    struct stat info;
    // lstat looks at the link itself. With stat the S_ISLNK check could never hold, because stat
    // reports the file at the end of the link.
    ASSERT_EQ(lstat(dir.file("link.img").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(CommandLine, TheManualPageIsMadeFromTheHelp) {
    const Bytes bytes = read_file(VAXO_MAN_PAGE);
    const std::string page(bytes.begin(), bytes.end());
    // Stops here when the page is missing or empty; otherwise each search below would fail in turn
    // and bury the cause.
    ASSERT_FALSE(page.empty()) << VAXO_MAN_PAGE;
    EXPECT_NE(page.find(".TH VAXO-WORKBENCH \"1\""), std::string::npos);
    EXPECT_NE(page.find(std::string("vaxo-workbench ") + VAXO_VERSION), std::string::npos);
    // Command names and the exit status section stand for the text taken over from --help; one
    // that is renamed there has to be renamed here too.
    for (const char* text : {"inspect", "upgrade", "screenshot", "validate", "Exit status"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // The sections a reader looks for, beside the ones made from --help.
    for (const char* section : {".SH DESCRIPTION", ".SH COMMANDS", ".SH FILES", ".SH ENVIRONMENT", ".SH EXAMPLES"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    for (const char* text : {"XDG_CONFIG_HOME", "LC_MESSAGES", "vaxo-custom-output.mo", "examples/laser-on-v1.vxel"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // The only search that must find nothing: the text "run-child" may not appear anywhere in the
    // page, not even in running text.
    EXPECT_EQ(page.find("run-child"), std::string::npos) << "an option for the program's own use is listed";
}

// A version 3 image is 61 bytes long while serial_text1 starts at byte 68, so the text cannot come
// from the file. The listing has to show the default and say so, and must not mark a field that
// the file does hold.
TEST(CommandLine, InspectShowsWhatAnOldVersionLacksAndTheDefaults) {
    ScratchDir dir;
    const std::string path =
        dir.write("v3.img", make_image(3, {{"output_flags", 0, OUT_DIGITAL8_1}, {"controller_index", 0, 2}}));
    const ProgramRun run = run_workbench({"inspect", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("version 3 (loads as version 3), 61 bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("OUT_DIGITAL8_1"), std::string::npos);
    // The newline right after the value proves that no "[not in version 3: default]" note follows
    // it, so the 2 was read from the image.
    EXPECT_NE(run.out.find("controller_index   2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("serial_text1       \"[CR][LF]\"   [not in version 3: default]"), std::string::npos)
        << run.out;
    // Looks for the start of the note only, so it fails whatever version number or wording comes
    // after "[not".
    EXPECT_EQ(run.out.find("digital32_value    0x00000000   [not"), std::string::npos) << "version 3 holds it";
}

TEST(CommandLine, EveryOutputFlagIsNamedInFull) {
    ScratchDir dir;
    const std::string path = dir.write("all.img", make_image(7, {{"output_flags", 0, 0xFFFFFFFF}}));
    const ProgramRun run = run_workbench({"inspect", path});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string names;
    // Builds the expected list from bit 0 up, with "|" before each name but the first. The shift
    // is done on an unsigned 1 because bit 31 does not fit a signed int.
    for (int bit = 0; bit < 32; ++bit) names += (bit ? "|" : "") + flag_names(1u << bit);
    // The closing newline makes this a match of the complete list: a name missing, added or out of
    // order breaks it.
    EXPECT_NE(run.out.find("output_flags       0xFFFFFFFF " + names + "\n"), std::string::npos) << run.out;
}

// Texts are stored bytes: every byte value above 0x7F must reach a JSON
// parser intact, as Latin-1 characters and as hex.
TEST(CommandLine, JsonIsValidUtf8AndKeepsEveryStoredByte) {
    ScratchDir dir;
    // The flags and the duration are there to have ordinary numbers in the same document; 1234 is
    // checked further down.
    Bytes image = make_image(7, {{"output_flags", 0, OUT_SERIAL1 | OUT_SERIAL2}, {"pulse_duration_us", 0, 1234}});
    std::string stored;
    // 128 bytes, 0x80 to 0xFF, each once. Placed at offset 68 they fill bytes 68 to 195 of the
    // image.
    for (int byte = 0x80; byte <= 0xFF; ++byte) stored += static_cast<char>(byte);
    std::copy(stored.begin(), stored.end(), image.begin() + 68);  // serial_text1
    std::string expected_text;
    // Writes each byte as the two-byte UTF-8 form of the Latin-1 character with the same number.
    // For 0xE9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9. Two bytes are
    // right only because every value here is 0x80 or more.
    for (unsigned char c : stored) expected_text += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    std::string expected_hex;
    // The comma joins two appends into one loop body: high digit, then low digit, in lower case,
    // so 0xE9 becomes "e9". Upper case in the program's output would fail the comparison.
    for (int byte = 0x80; byte <= 0xFF; ++byte) expected_hex += "0123456789abcdef"[byte >> 4], expected_hex += "0123456789abcdef"[byte & 15];
    const std::string path = dir.write("high.img", image);

    // `--json` stands before the command here and after it in the packet run below, so both places
    // are covered.
    const ProgramRun inspect = run_workbench({"--json", "inspect", path});
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    const nlohmann::json document = nlohmann::json::parse(inspect.out);  // throws on bad UTF-8
    EXPECT_EQ(document.at("file"), path);
    const nlohmann::json& decoded = document.at("image");
    EXPECT_EQ(decoded.at("version"), 7);
    EXPECT_EQ(json_field(decoded, "pulse_duration_us").at("value"), 1234);
    EXPECT_EQ(json_field(decoded, "serial_text1").at("value"),
              (nlohmann::json{{"latin1", expected_text}, {"hex", expected_hex}}));

    const ProgramRun packet = run_workbench({"packet", "--json", path});
    ASSERT_EQ(packet.status, 0) << packet.err;
    const nlohmann::json sent = nlohmann::json::parse(packet.out).at("packet");
    // Only the hex form is compared for the packet, which shows that the stored bytes reach it
    // unchanged.
    EXPECT_EQ(json_field(sent, "serial_text1").at("value").at("hex"), expected_hex);
    // Two hex digits for each byte, so the printed size and the printed bytes must agree.
    EXPECT_EQ(sent.at("hex").get<std::string>().size(), 2 * sent.at("size").get<size_t>());

    // The stored version number is -3, and the program is expected to treat such an image as
    // version 1.
    const ProgramRun old = run_workbench({"--json", "inspect", dir.write("v1.img", make_image(-3, {}))});
    ASSERT_EQ(old.status, 0) << old.err;
    const nlohmann::json v1 = nlohmann::json::parse(old.out).at("image");
    // The field is compared as a whole object, so an extra key fails as well; the order of keys
    // does not matter. A field the image lacks is still listed, with `present` false and its
    // default value.
    EXPECT_EQ(v1.at("loads_as"), 1);
    EXPECT_EQ(json_field(v1, "digital32_value"),
              (nlohmann::json{{"name", "digital32_value"}, {"offset", 52}, {"present", false}, {"value", 0}}));
}

// A file that is no usable image, and the complaint expected about it. Because empty content means
// that no file is made, a file of zero bytes cannot be described here; the `image_empty` row of
// OddInputs has that case.
struct BadImage {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the fixture file
    Bytes content;                  // empty: the file does not exist
    const char* message;
};
void PrintTo(const BadImage& c, std::ostream* out) { *out << c.name; }


class BadImages : public testing::TestWithParam<BadImage> {};

// Builds the input or leaves it out, runs the command and compares all of standard error. The
// output check matters for the upgrade rows, the ones that name "@out".
TEST_P(BadImages, NameTheFileAndTheProblemAndWriteNothing) {
    ScratchDir dir;
    const BadImage& bad = GetParam();
    const std::string path = bad.content.empty() ? dir.file("absent.img") : dir.write("input.img", bad.content);
    std::vector<std::string> args;
    // The marks are matched as whole arguments, so "@" does not also catch "@out".
    for (const std::string& arg : bad.args) args.push_back(arg == "@" ? path : arg == "@out" ? dir.file("out.img") : arg);
    const ProgramRun run = run_workbench(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vaxo-workbench: " + path + ": " + bad.message + "\n");
    EXPECT_TRUE(read_file(dir.file("out.img")).empty()) << "nothing may be written";
}

// The third argument of make_image cuts the image to that many bytes: 67 is one short of the 68
// that version 4 needs. Mind the brackets: Bytes{7} is a single byte of value 7, while Bytes(500,
// 0) is 500 zero bytes, refused for their length.
INSTANTIATE_TEST_SUITE_P(
    Files, BadImages,
    testing::Values(
        BadImage{"missing", {"inspect", "@"}, {}, "no such file"},
        BadImage{"missing_upgrade", {"upgrade", "@", "@out"}, {}, "no such file"},
        BadImage{"one_byte", {"inspect", "@"}, Bytes{7}, "not a saved image: 1 bytes, too short to hold a version"},
        BadImage{"v7_cut_short", {"packet", "@"}, make_image(7, {}, 300),
                 "not a saved image: 300 bytes, a version 7 image needs 471"},
        BadImage{"v4_cut_short", {"upgrade", "@", "@out"}, make_image(4, {}, 67),
                 "not a saved image: 67 bytes, a version 4 image needs 68"},
        BadImage{"too_long", {"inspect", "@"}, Bytes(500, 0), "is 500 bytes; a saved image holds at most 472"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, UpgradeWritesVersion7KeepingTheOldFields) {
    ScratchDir dir;
    // The value 0xFF and the mask 0x0F differ so that applying the mask would show: upgrading must
    // keep 0xFF as stored, although a packet built from the same pair carries 0x0F.
    const Bytes old_image = make_image(4, {{"output_flags", 0, OUT_ANALOG16_2 | (1u << 19)},
                                           {"analog16_value", 1, 4321},
                                           {"digital8_value", 0, 0xFF},
                                           {"digital8_mask", 0, 0x0F},
                                           {"controller_index", 0, 5}});
    const std::string in = dir.write("v4.img", old_image);
    const ProgramRun run = run_workbench({"upgrade", in, dir.file("v7.img")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes upgraded = read_file(dir.file("v7.img"));
    // Must hold before the decoding below, which expects a complete version 7 image.
    ASSERT_EQ(upgraded.size(), kImageSize);
    const DecodedImage before = decode_image(old_image);
    DecodedImage after = decode_image(upgraded);
    EXPECT_EQ(after.version, 7);
    // Fields are paired by position, so both decodings have to list them in the same order.
    // Version and length are skipped because an upgrade is bound to change them.
    for (size_t i = 2; i < before.fields.size(); ++i) {  // all but version and length
        EXPECT_EQ(before.fields[i].values, after.fields[i].values) << before.fields[i].layout->name;
        EXPECT_EQ(before.fields[i].text, after.fields[i].text) << before.fields[i].layout->name;
    }
    // The old image was made without this text, so the upgrade has to supply the default line
    // ending.
    EXPECT_EQ(find_field(after, "serial_text2")->text, "[CR][LF]");
}

TEST(CommandLine, PacketDecodesWhatThePluginBuilds) {
    ScratchDir dir;
    // The controller number and the digital value are the two settings that can be followed from
    // here into the printed packet.
    Bytes image = make_image(7, {{"output_flags", 0, OUT_DIGITAL8_1},
                                 {"digital8_value", 0, 0xFF},
                                 {"digital8_mask", 0, 0x0F},
                                 {"pulse_flags", 0, 1},
                                 {"controller_index", 0, 4}});
    // Written as ten plain characters, "[CR]" and "[LF]" included. The packet is expected to hold
    // the control characters instead, which the listing prints as \r and \n.
    const std::string text = "A[CR]B[LF]";
    std::copy(text.begin(), text.end(), image.begin() + 68);
    const std::string path = dir.write("p.img", image);
    const ProgramRun run = run_workbench({"packet", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("status 1, controller 4, code -2, flags 0x01000000"), std::string::npos) << run.out;
    // The image sets no duration, so this is the value that is used without one.
    EXPECT_NE(run.out.find("header.pulse_duration_us   500000"), std::string::npos);
    // 0xFF & 0x0F is 0x0F: the mask is applied on the way into the packet.
    EXPECT_NE(run.out.find("digital8_value             0x0F (00001111)"), std::string::npos);
    EXPECT_NE(run.out.find("serial_text1               \"A\\rB\\n\""), std::string::npos) << run.out;
}

TEST(CommandLine, ABadControllerFileStopsTheCommandWithItsPlace) {
    ScratchDir dir;
    const std::string ini = dir.write("set.ini",
                                      "# two controllers\n"
                                      "[Left]\nindex = 0\noutputs = OUT_DIGITAL8_1\n"
                                      "[Right]\nindex = 1\noutputs = OUT_SERIAL1 OUT_DIGITAL64\n");
    const std::string image = dir.write("p.img", make_image(7, {}));
    const ProgramRun run = run_workbench({"--controllers", ini, "packet", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vaxo-workbench: " + ini + ":7: [Right] outputs: unknown output name 'OUT_DIGITAL64'\n");
}

// The file formats' messages are in the user's language; the place and the
// bytes found stay as they are.
TEST(CommandLine, BadFilesAreReportedInGerman) {
    ScratchDir dir;
    const std::string image = dir.write("p.img", make_image(7, {}));
    const std::string ini = dir.write("set.ini", "[Left]\nindex = 0\ncolour = red\n");
    const std::string job = dir.write("cut.job", "[job]\nformat=vaxo-workbench-job\nversion=1\nelements=0\n");
    // One byte, too short even for a version number.
    const std::string tiny = dir.write("tiny.img", Bytes{7});
    // Each case gives the arguments, the locale to run under, and the message without the
    // program's name in front.
    struct Case {
        std::vector<std::string> args;
        std::string lang;
        std::string message;
    };
    // Three cases ask for German with `--lang` under a locale that names no language; the `tiny`
    // case has no option and must get it from the locale alone. The key names in brackets stay as
    // they are written in the file.
    const Case cases[] = {
        {{"--lang", "de", "--controllers", ini, "packet", image}, "C.UTF-8",
         ini + ":3: [Left] colour: unbekannter Schlüssel (index, outputs, occupied)"},
        {{"--lang", "de", "run", job}, "C.UTF-8",
         job + ": der Auftrag ist unvollständig (abgeschnitten?): er endet nicht mit [end] complete=yes"},
        {{"inspect", tiny}, "de_DE.UTF-8", tiny + ": kein gespeichertes Abbild: 1 Bytes, zu kurz für eine Version"},
        {{"--lang", "de", "inspect", dir.file("none.img")}, "C.UTF-8", dir.file("none.img") + ": Datei nicht gefunden"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = run_workbench(c.args, true, c.lang);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, "vaxo-workbench: " + c.message + "\n");
    }
}

// x.img is not created here. Status 2, where a missing image gives 1, shows that the language is
// settled before the file is looked at.
TEST(CommandLine, AMissingCatalogIsNamedWithThoseThereAre) {
    const ProgramRun run = run_workbench({"--lang", "xx", "inspect", "x.img"});
    EXPECT_EQ(run.status, 2);
    // Names the complete list in order, so adding a catalog means changing this text.
    EXPECT_NE(run.err.find("; there are: de, en\n"), std::string::npos) << run.err;
}

TEST(CommandLine, NumericOptionsShowANumberInTheUsage) {
    const ProgramRun run = run_workbench({"validate", "--help"});
    // Each option is looked for in two spellings: "--seed=<num>" from the list of options and
    // "[--seed <num>]" from the usage line.
    for (const char* option : {"seed", "repeat", "level", "timeout", "jobs"}) {
        EXPECT_NE(run.out.find(std::string("--") + option + "=<num>"), std::string::npos) << option << run.out;
        EXPECT_NE(run.out.find(std::string("[--") + option + " <num>]"), std::string::npos) << option;
    }
    // The counterpart: an option that takes text must not be shown as a number.
    EXPECT_NE(run.out.find("--only=<str>"), std::string::npos);
}

TEST(CommandLine, WrongPluginPathIsNamed) {
    ScratchDir dir;
    const std::string image = dir.write("p.img", make_image(7, {}));
    const ProgramRun run = run_workbench({"--plugin", dir.file("nope.so"), "packet", image});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("plug-in '" + dir.file("nope.so") + "': no such file"), std::string::npos) << run.err;
}

// Every path reaches the file system as the bytes given, in any locale and
// in both spellings of an option, UTF-8 or not: a plug-in path that is not
// UTF-8 names that file, never the default plug-in.
struct RawPath {
    const char* name;
    std::vector<std::string> args;  // "@img" a good image, "@raw" the path of bytes, "@ini" a controller set
    const char* lang;
    int status;
    const char* on_stderr;  // what standard error holds after "@raw" ("" for nothing)
    bool makes_raw = false;  // the command creates "@raw"
};
void PrintTo(const RawPath& c, std::ostream* out) { *out << c.name; }

class RawPaths : public testing::TestWithParam<RawPath> {};

TEST_P(RawPaths, ReachTheFileSystemByteForByte) {
    ScratchDir dir;
    // 0xE9 followed by a space is an incomplete UTF-8 sequence, and 0xFF and 0xFE never occur in
    // UTF-8, so any conversion on the way would change or reject the name. The space also shows up
    // an argument that gets split.
    const std::string raw = dir.file("caf\xe9 \xff\xfe");
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        std::string text = arg;
        // Replaces the mark inside an argument rather than the whole argument, which is what lets
        // "--plugin=@raw" work. Only the first occurrence is replaced.
        const auto put = [&](const std::string& mark, const std::string& by) {
            const size_t at = text.find(mark);
            if (at != std::string::npos) text.replace(at, mark.size(), by);
        };
        put("@img", dir.write("good.img", make_image(7, {})));
        put("@ini", dir.write("set.ini", "[Raw]\nindex = 0\noutputs = OUT_DIGITAL8_1\n"));
        // The raw file is made only for rows that read it and succeed. Rows that expect an error
        // need it absent, and rows with `makes_raw` must see the command create it. The directory
        // part is cut off because `write` takes a name inside the scratch directory.
        if (text.find("@raw") != std::string::npos && !GetParam().makes_raw && std::string(GetParam().on_stderr).empty())
            dir.write(raw.substr(dir.file("").size()), make_image(7, {}));
        put("@raw", raw);
        args.push_back(text);
    }
    const ProgramRun run = run_workbench(args, true, GetParam().lang);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    if (*GetParam().on_stderr) {
        // The path has to come back in the message with its original bytes, directly followed by
        // the expected text; an escaped or repaired spelling would not be found.
        EXPECT_NE(run.err.find(raw + GetParam().on_stderr), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(run.err, "");
    }
    if (GetParam().makes_raw) {
        // Opened under the same raw bytes, so a file created under a converted name would not
        // count.
        EXPECT_EQ(read_file(raw).size(), kImageSize);
    }
}

// No naming function is given, so googletest numbers these tests and the row's name appears only
// through PrintTo. A missing plug-in gives status 1 for `packet` and `upgrade` but 2 for
// `validate`.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawPaths,
    testing::Values(
        RawPath{"inspect_in", {"inspect", "@raw"}, "C.UTF-8", 0, ""},
        RawPath{"inspect_in_c_locale", {"inspect", "@raw"}, "C", 0, ""},
        RawPath{"upgrade_in_and_out", {"upgrade", "@img", "@raw"}, "C.UTF-8", 0, "", true},
        RawPath{"packet_plugin", {"packet", "--plugin", "@raw", "@img"}, "C.UTF-8", 1, "': no such file"},
        RawPath{"packet_plugin_joined", {"packet", "--plugin=@raw", "@img"}, "C", 1, "': no such file"},
        RawPath{"upgrade_plugin", {"upgrade", "--plugin", "@raw", "@img", "@img"}, "C.UTF-8", 1, "': no such file"},
        RawPath{"controllers", {"packet", "--controllers", "@raw", "@img"}, "C.UTF-8", 1, ": no such file"},
        RawPath{"validate_plugin", {"validate", "--plugin", "@raw", "--only", "exports"}, "C.UTF-8", 2,
                ": no such library file"}));

}  // namespace
