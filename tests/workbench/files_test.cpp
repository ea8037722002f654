// Controller files and job files: what is read, what is refused, and that a
// refused file changes nothing.
#include "workbench_fixture.h"

#include <cstring>
#include <wx/fileconf.h>

#include "plugin/output_flags.h"
#include "workbench/formats/controller_set.h"
#include "workbench/formats/job_file.h"

namespace {

// Runs the controller and job readers and writers on small files in a ScratchDir that each test
// makes for itself. A load returns a bool and fills an error string; a refusal is matched by the
// file's path and a piece of the message, so the wording is under test too. Good data goes through
// a round trip: what the writer makes is read back and compared. The job tests share sample_job,
// and the refusal cases use its first element's name to see that the job passed in was left alone.
TEST(ControllerFile, ReadsIndexOutputsAndOccupiedEntries) {
    ScratchDir dir;
    // Outputs are parted here by a comma with a blank and by a bar, and the masks come in hex and
    // in decimal: 0x0F is 15, and 1023 is 0x3FF.
    const std::string path = dir.write("set.ini",
                                       "[Bench]\n"
                                       "index = 4\n"
                                       "outputs = OUT_DIGITAL8_1, OUT_ANALOG10_6|OUT_SERIAL2\n"
                                       "occupied = OUT_DIGITAL8_1:0x0F OUT_ANALOG10_6:1023\n");
    ControllerSet set;
    std::string error;
    ASSERT_TRUE(load_controller_file(path, set, error)) << error;
    ASSERT_EQ(set.size(), 1u);
    const ControllerConfig& c = set[0].config;
    EXPECT_EQ(set[0].label, "Bench");
    // No key in the file asks for this bit; a controller that has been read carries it by itself.
    EXPECT_EQ(c.config_flags & 1, 1);
    EXPECT_EQ(c.controller_index, 4);
    EXPECT_EQ(c.capability_flags, OUT_DIGITAL8_1 | OUT_ANALOG10_6 | OUT_SERIAL2);
    EXPECT_EQ(c.occupied_output[0], OUT_DIGITAL8_1);
    EXPECT_EQ(c.occupied_bits[0], 0x0Fu);
    EXPECT_EQ(c.occupied_output[1], OUT_ANALOG10_6);
    EXPECT_EQ(c.occupied_bits[1], 1023u);
    // Entries fill the slots from 0 upwards, and the first slot after the last entry holds 0. The
    // test of the built-in set relies on this when it looks only at slot 0 to see whether a
    // controller occupies anything.
    EXPECT_EQ(c.occupied_output[2], 0u);
}

struct BadControllers {
    const char* name;
    const char* text;
    const char* message;
};

// GoogleTest finds this overload by argument lookup, so it must stay in the namespace of
// BadControllers. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadControllers& bad, std::ostream* os) {
    *os << bad.name << " -> \"" << bad.message << "\"";
}

class BadControllerFiles : public testing::TestWithParam<BadControllers> {};

TEST_P(BadControllerFiles, AreRefusedWithFileAndPlace) {
    ScratchDir dir;
    const std::string path = dir.write("set.ini", std::string(GetParam().text));
    ControllerSet set = builtin_controllers();
    std::string error;
    EXPECT_FALSE(load_controller_file(path, set, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadControllerFiles,
    testing::Values(
        BadControllers{"unknown_occupied_output", "[A]\nindex=0\noccupied = OUT_LASER3_BITS:0x1\n",
                       ":3: [A] occupied: unknown output name 'OUT_LASER3_BITS'"},
        BadControllers{"mask_not_a_number", "[A]\nindex=0\noccupied = OUT_DIGITAL8_1:lots\n",
                       "is not OUTPUT:MASK"},
        BadControllers{"index_out_of_range", "[A]\nindex = 9\n", ":2: [A] index: index '9' is not 0..8"},
        BadControllers{"index_twice", "[A]\nindex = 1\n[B]\nindex = 1\n", "controller index 1 is used twice"},
        BadControllers{"no_index", "[A]\noutputs = OUT_SERIAL1\n", "[A]: no index"},
        BadControllers{"unknown_key", "[A]\nindex = 1\ncolour = red\n", "unknown key 'colour'"},
        BadControllers{"thirteen_entries",
                       "[A]\nindex=0\noccupied = OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1 "
                       "OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1 "
                       "OUT_SERIAL1:1 OUT_SERIAL1:1 OUT_SERIAL1:1\n",
                       "more than 12 occupied entries"},
        BadControllers{"not_ini", "hello world\n", ":1: neither a [group] nor a key = value line"},
        BadControllers{"empty", "# nothing\n", "no controller groups"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControllerFile, BuiltInSetOffersEveryOutputAndSurvivesItsOwnFormat) {
    const ControllerSet builtin = builtin_controllers();
    uint32_t offered = 0;
    bool occupies = false;
    for (const Controller& c : builtin) {
        offered |= c.config.capability_flags;
        occupies = occupies || c.config.occupied_output[0] != 0;
    }
    EXPECT_EQ(builtin.size(), 3u);
    EXPECT_EQ(offered, OUT_ALL_DEFINED);
    EXPECT_TRUE(occupies);

    ScratchDir dir;
    const std::string path = dir.write("builtin.ini", controller_file_text(builtin).utf8_string());
    ControllerSet read;
    std::string error;
    ASSERT_TRUE(load_controller_file(path, read, error)) << error;
    ASSERT_EQ(read.size(), builtin.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].label, builtin[i].label);
        // Compares the whole struct, unused entries and any padding included, so the built-in set
        // and the reader have to leave those bytes alike.
        EXPECT_EQ(0, std::memcmp(&read[i].config, &builtin[i].config, sizeof(ControllerConfig))) << i;
    }
}

Job sample_job() {
    Job job;
    job.controllers = builtin_controllers();
    job.elements.push_back({"Laser on", make_image(7, {{"output_flags", 0, OUT_LASER1_VALUE}, {"laser_value", 0, 0xA5}})});
    // Characters an INI reader could take for its own: leading blanks, a dollar sign that might be
    // expanded, quotes, and a semicolon that might start a comment.
    job.elements.push_back({"  $HOME \"quoted\" ; not a comment", make_image(7, {{"controller_index", 0, 2}})});
    return job;
}

TEST(JobFile, SavesAndReadsBackByteForByte) {
    ScratchDir dir;
    const Job job = sample_job();
    std::string error;
    ASSERT_TRUE(save_job(dir.file("a.vxjob"), job, error)) << error;
    Job read;
    ASSERT_TRUE(load_job(dir.file("a.vxjob"), read, error)) << error;
    ASSERT_EQ(read.elements.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.elements[i].name, job.elements[i].name);
        EXPECT_EQ(read.elements[i].image, job.elements[i].image);
    }
    ASSERT_TRUE(save_job(dir.file("b.vxjob"), read, error)) << error;
    // The loop compares only elements; equal bytes in both files cover the controllers and the
    // layout as well.
    EXPECT_EQ(read_file(dir.file("a.vxjob")), read_file(dir.file("b.vxjob")));
}

TEST(JobFile, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
    ScratchDir dir;
    const std::string whole = job_text(sample_job()).utf8_string();
    const std::string cut = whole.substr(0, whole.size() / 2);
    const std::string cut_late = whole.substr(0, whole.rfind("[end]"));
    std::string bad_hex = whole;
    bad_hex.replace(bad_hex.find("image=") + 6, 2, "zz");
    std::string short_image = whole;
    const size_t image_at = short_image.find("image=") + 6;
    // Four bytes are left, and they still announce version 7, which is why the refusal can name
    // the 471 bytes that version needs.
    short_image.replace(image_at, short_image.find('\n', image_at) - image_at, "0007 01d8");
    static const char kPngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    // The length is given because the bytes hold zeros: from the pointer alone the string would
    // stop after 8 of the 16 bytes. The minus 1 drops the literal's own terminator.
    const std::string png(kPngStart, sizeof kPngStart - 1);

    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"cut in half", cut, "incomplete (cut short?)"},
        {"cut before the end marker", cut_late, "incomplete (cut short?)"},
        {"hex damaged", bad_hex, "image is not hexadecimal"},
        {"image too short", short_image, "a version 7 image needs 471"},
        {"foreign binary", png, "not a text file"},
        {"foreign INI", "[Scanner]\nindex = 0\n", "not a workbench job"},
        {"element missing", std::string(whole).replace(whole.find("elements=2"), 10, "elements=3"),
         "promises 3 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("job.vxjob", c.text);
        Job job = sample_job();
        std::string error;
        EXPECT_FALSE(load_job(path, job, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(job.elements[0].name, "Laser on") << "the job must be left as it was";
    }
}

TEST(JobFile, SaveIsAtomicAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    std::string error;
    const std::string path = dir.file("j.vxjob");
    ASSERT_TRUE(save_job(path, sample_job(), error)) << error;
    const Bytes first = read_file(path);
    Job other = sample_job();
    // One element fewer gives a different text, so the second save has to replace the first file's
    // contents, not just report success.
    other.elements.pop_back();
    ASSERT_TRUE(save_job(path, other, error)) << error;
    EXPECT_NE(read_file(path), first);
    EXPECT_FALSE(save_job(dir.file("missing/dir/j.vxjob"), other, error));
    EXPECT_NE(error.find("missing/dir/j.vxjob"), std::string::npos) << error;
    // grep -v succeeds when it finds a name other than j.vxjob, and the status of the pipe is that
    // of grep, its last command. A nonzero result therefore means that ls listed no other name,
    // even after the failed save.
    const int leftovers = std::system(("ls " + dir.file("") + " | grep -v '^j.vxjob$' >/dev/null").c_str());
    EXPECT_NE(leftovers, 0) << "only the job file remains";
}

}  // namespace
