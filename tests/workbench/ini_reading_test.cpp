// The INI readers stop at the first mistake in file order, a key's or a
// group's, instead of reading on to a later one; a group's keys are looked
// up, however many it holds.
#include "tests/workbench/workbench_fixture.h"

#include "hostside/formats/controller_set.h"
#include "hostside/formats/ini_text.h"
#include "hostside/formats/job_file.h"

namespace {

const std::string kJobHead = "[job]\nformat=vaxo-workbench-job\nversion=1\nelements=1\n";
const std::string kLaterMistake = "this line is neither a group nor a key\n";

struct FirstMistake {
    const char* name;
    bool job;  // a job; otherwise a controller set
    std::string text;
    const char* message;  // what the error holds after the file's name
};
void PrintTo(const FirstMistake& c, std::ostream* out) { *out << c.name; }

class FirstMistakes : public testing::TestWithParam<FirstMistake> {};

TEST_P(FirstMistakes, StopTheReading) {
    std::string error;
    bool read;
    if (GetParam().job) {
        Job job;
        read = parse_job(GetParam().text, "f", job, error);
    } else {
        ControllerSet set;
        read = parse_controller_text(GetParam().text, "f", set, error);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(error.substr(0, 1 + std::string(GetParam().message).size()), std::string("f") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirstMistakes,
    testing::Values(
        FirstMistake{"unknown_key", false, "[A]\nindex=0\ncolour=red\n[B]\nindex=1\n" + kLaterMistake,
                     ":3: [A] colour: unknown key"},
        FirstMistake{"unknown_key_before_the_rest_of_its_group", false, "[A]\nindex=0\ncolour=red\n" + kLaterMistake,
                     ":3: [A] colour: unknown key"},
        FirstMistake{"bad_value_before_the_rest_of_its_group", false, "[A]\noutputs=OUT_NONE\n" + kLaterMistake,
                     ":2: [A] outputs: unknown output name 'OUT_NONE'"},
        FirstMistake{"no_index_before_more_groups", false,
                     "[A]\noutputs=OUT_DIGITAL8_1\n[B]\n[C]\n" + kLaterMistake, ":1: [A]: no index"},
        FirstMistake{"bad_value", false, "[A]\nindex=12\n[B]\n" + kLaterMistake, ":2: [A] index: index '12' is not 0..8"},
        FirstMistake{"job_version", true,
                     "[job]\nformat=vaxo-workbench-job\nversion=2\nelements=1\n[elements/1]\n" + kLaterMistake,
                     ":3: [job] version: job format version '2' is not supported"},
        FirstMistake{"job_head_key", true, kJobHead + "colour=red\n" + kLaterMistake, ":5: [job] colour: unknown key"},
        FirstMistake{"job_element_key", true,
                     kJobHead + "[elements/1]\nname=a\nimage=00\ncolour=red\n[end]\n" + kLaterMistake,
                     ":8: [elements/1] colour: unknown key"},
        FirstMistake{"job_controller", true,
                     kJobHead + "[controllers/A]\nindex=x\n[elements/1]\n" + kLaterMistake,
                     ":6: [controllers/A] index: index 'x' is not 0..8"}));

// Many keys in one group: each repeat, in any letter case, is still found,
// and a lookup takes the key as written.
TEST(IniReading, AGroupOfManyKeysIsLookedUpByKey) {
    constexpr int kKeys = 50000;
    std::string text = "[many]\n";
    for (int i = 0; i < kKeys; ++i) text += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    IniDocument document;
    std::string error;
    ASSERT_TRUE(parse_ini(text, "f", document, error)) << error;
    const IniGroup& group = document.groups.at(0);
    ASSERT_NE(group.find("key49999"), nullptr);
    EXPECT_EQ(group.find("key49999")->value, "49999");
    EXPECT_EQ(group.find("key49999")->line, kKeys + 1);
    EXPECT_EQ(group.find("KEY49999"), nullptr);
    EXPECT_EQ(group.find("key50000"), nullptr);

    EXPECT_FALSE(parse_ini(text + "KEY7 = again\n", "f", document, error));
    EXPECT_EQ(error, "f:" + std::to_string(kKeys + 2) + ": [many]: key repeated (first on line 9): 'KEY7 = again'");
}

}  // namespace
