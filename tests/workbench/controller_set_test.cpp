// Controller sets through the one INI reader: what is accepted, in which
// order, and the exact message for each kind of mistake.
#include "tests/workbench/workbench_fixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <vaxo/output_flags.h>
#include "hostside/formats/controller_set.h"

namespace {

// "LABEL=INDEX" of each controller, in the set's order.
std::string summary(const ControllerSet& set) {
    std::string out;
    // The separator goes in front of every entry but the first, giving for example "Zed=2
    // Alpha=0".
    for (const Controller& c : set) out += (out.empty() ? "" : " ") + c.label + "=" + std::to_string(c.config.controller_index);
    return out;
}

// The ```ini block that follows `heading` in the README.
std::string readme_example(const std::string& heading) {
    std::ifstream in(std::string(VAXO_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t section = readme.find(heading);
    const size_t start = readme.find("```ini\n", section);
    // A missing heading or block gives an empty text. The `readme_example` row then fails, because
    // an empty file is refused where a summary is expected.
    if (section == std::string::npos || start == std::string::npos) return {};
    // The opening fence with its newline is 7 characters long; searching from behind it keeps it
    // from being taken for the closing one.
    const size_t end = readme.find("```", start + 7);
    return readme.substr(start + 7, end - start - 7);
}

// The first character of `expected` decides the kind of row: a colon means the file must be
// refused with that message, anything else that it must be accepted.
struct ParseCase {
    const char* name;
    std::string text;
    std::string expected;  // the accepted set's summary, or what follows the file's name in the error
};
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }


class ControllerParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ControllerParse, AcceptsOrNamesLineGroupAndText) {
    ScratchDir dir;
    const std::string path = dir.write("set.ini", GetParam().text);
    // Starting from the three built-in controllers makes both results visible: an accepted file
    // must replace them all, since the summary lists only its own groups, and a refused one must
    // leave all three.
    ControllerSet set = builtin_controllers();
    std::string error;
    const bool ok = load_controller_file(path, set, error);
    const std::string& expected = GetParam().expected;
    if (expected[0] == ':') {
        EXPECT_FALSE(ok) << summary(set);
        EXPECT_EQ(error, path + expected);
        EXPECT_EQ(set.size(), 3u) << "a refused file changes nothing";
    } else {
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(summary(set), expected);
    }
}

const std::string kThirteen = "[A]\nindex=0\noccupied =" + [] {
    std::string entries;
    for (int i = 0; i < 13; ++i) entries += " OUT_SERIAL1:1";
    return entries;
}() + "\n";

// Names are compared without regard to case, so [a] repeats [A]. A missing index is reported at
// the group's header, having no line of its own. 0x100000000 is one more than 32 bits hold. The
// NUL row passes the length 12 because a plain literal would end at the NUL. "outputs=OUT_SERIAL1
// " is 20 characters, so the bad byte is at column 21. An overlong line is quoted up to 60 bytes:
// 8 for "outputs=" and 52 of the x's.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerParse,
    testing::Values(
        ParseCase{"readme_example", readme_example("## Controller sets"), "Scanner A=0 Scanner B=1"},
        ParseCase{"file_order_kept", "[Zed]\nindex=2\n[Alpha]\nindex=0\n[Mid]\nindex=1\n", "Zed=2 Alpha=0 Mid=1"},
        ParseCase{"comments_after_values", "[A] # a\nindex = 3 ; three\noutputs = OUT_SERIAL1 # one\n", "A=3"},
        ParseCase{"crlf_and_blanks", "\r\n  [A]  \r\n\tindex=4\r\n\r\n", "A=4"},
        ParseCase{"hash_inside_a_value_is_text", "[A#1]\nindex=0\n", "A#1=0"},
        ParseCase{"empty_file", "", ": no controller groups (an empty controller set is an error)"},
        ParseCase{"only_comments", "# nothing\n; here\n", ": no controller groups (an empty controller set is an error)"},
        ParseCase{"repeated_group", "[A]\nindex=0\n[B]\nindex=1\n[a]\nindex=2\n",
                  ":5: group repeated (first on line 1): '[a]'"},
        ParseCase{"repeated_key_other_case", "[A]\nindex = 1\nIndex = 2\n",
                  ":3: [A]: key repeated (first on line 2): 'Index = 2'"},
        ParseCase{"unknown_key", "[A]\nindex = 1\ncolour = red\n", ":3: [A] colour: unknown key (index, outputs, occupied)"},
        ParseCase{"no_index", "[A]\noutputs = OUT_SERIAL1\n", ":1: [A]: no index"},
        ParseCase{"index_out_of_range", "[A]\nindex = 9\n", ":2: [A] index: index '9' is not 0..8"},
        ParseCase{"index_not_a_number", "[A]\nindex = 0x1\n", ":2: [A] index: index '0x1' is not 0..8"},
        ParseCase{"index_twice", "[A]\nindex = 1\n[B]\nindex = 1\n",
                  ":4: [B] index: index 1 is already used by [A] (line 1)"},
        ParseCase{"unknown_output", "[A]\nindex=0\noutputs = OUT_SERIAL1 OUT_DIGITAL64\n",
                  ":3: [A] outputs: unknown output name 'OUT_DIGITAL64'"},
        ParseCase{"unknown_occupied_output", "[A]\nindex=0\noccupied = OUT_LASER3_BITS:0x1\n",
                  ":3: [A] occupied: unknown output name 'OUT_LASER3_BITS'"},
        ParseCase{"mask_not_a_number", "[A]\nindex=0\noccupied = OUT_DIGITAL8_1:lots\n",
                  ":3: [A] occupied: entry 'OUT_DIGITAL8_1:lots' is not OUTPUT:MASK with a 32-bit mask"},
        ParseCase{"mask_too_wide", "[A]\nindex=0\noccupied = OUT_DIGITAL32:0x100000000\n",
                  ":3: [A] occupied: entry 'OUT_DIGITAL32:0x100000000' is not OUTPUT:MASK with a 32-bit mask"},
        ParseCase{"thirteen_entries", kThirteen, ":3: [A] occupied: more than 12 occupied entries"},
        ParseCase{"not_ini", "hello world\n", ":1: neither a [group] nor a key = value line: 'hello world'"},
        ParseCase{"key_before_group", "index = 0\n[A]\n", ":1: key before the first [group]: 'index = 0'"},
        ParseCase{"header_unclosed", "[A\nindex=0\n", ":1: group header without ']': '[A'"},
        ParseCase{"text_after_header", "[A] B\nindex=0\n", ":1: text after the group header: '[A] B'"},
        ParseCase{"quote_unclosed", "[A]\nindex=0\noutputs=\"OUT_SERIAL1\n",
                  ":3: [A]: quoted value without its closing quote: 'outputs=\"OUT_SERIAL1'"},
        ParseCase{"not_utf8", "[A]\nindex=0\noutputs=OUT_SERIAL1 \xE9t\xE9\n",
                  ":3: [A]: not UTF-8 text (byte 0xE9 at column 21): 'outputs=OUT_SERIAL1 \\xE9t\\xE9'"},
        ParseCase{"nul_byte", std::string("[A]\nindex=0\0\n", 12), ":2: [A]: NUL byte (not a text file): 'index=0\\x00'"},
        ParseCase{"line_too_long", "[A]\nindex=0\noutputs=" + std::string(5000, 'x') + "\n",
                  ":3: [A]: line longer than 4096 bytes: 'outputs=" + std::string(52, 'x') + "...'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControllerFile, ReadsIndexOutputsAndOccupiedEntries) {
    ScratchDir dir;
    // The outputs are separated by a comma, a bar and spaces in turn, and the masks are written
    // once in hex and once in decimal; all these forms have to be read.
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
    EXPECT_EQ(c.config_flags & VAXO_CONFIG_VALID, 1);
    EXPECT_EQ(c.controller_index, 4);
    EXPECT_EQ(c.capability_flags, OUT_DIGITAL8_1 | OUT_ANALOG10_6 | OUT_SERIAL2);
    // `occupied_output` and `occupied_bits` run in parallel: entry i of one belongs to entry i of
    // the other, in the order of the file. An output of 0 follows the last entry used.
    EXPECT_EQ(c.occupied_output[0], OUT_DIGITAL8_1);
    EXPECT_EQ(c.occupied_bits[0], 0x0Fu);
    EXPECT_EQ(c.occupied_output[1], OUT_ANALOG10_6);
    EXPECT_EQ(c.occupied_bits[1], 1023u);
    EXPECT_EQ(c.occupied_output[2], 0u);
}

// First checks what the built-in set offers as a whole, then writes it out as text and reads it
// back, so that the writer and the reader cannot drift apart.
TEST(ControllerFile, BuiltInSetOffersEveryOutputAndSurvivesItsOwnFormat) {
    const ControllerSet builtin = builtin_controllers();
    uint32_t offered = 0;
    bool occupies = false;
    for (const Controller& c : builtin) {
        offered |= c.config.capability_flags;
        occupies = occupies || c.config.occupied_output[0] != 0;
    }
    EXPECT_EQ(builtin.size(), 3u);
    // Equality works both ways: no defined output may be missing from the set, and no undefined
    // bit may be offered.
    EXPECT_EQ(offered, OUT_ALL_DEFINED);
    EXPECT_TRUE(occupies);

    ScratchDir dir;
    const std::string path = dir.write("builtin.ini", controller_groups_text(builtin));
    ControllerSet read;
    std::string error;
    ASSERT_TRUE(load_controller_file(path, read, error)) << error;
    // Has to stop the test on a mismatch, because the loop below indexes both sets with the same
    // `i`.
    ASSERT_EQ(read.size(), builtin.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].label, builtin[i].label);
        // Compares every byte of the struct, unused occupied entries and any padding included, so
        // the reader must fill a config exactly as the built-in set does.
        EXPECT_EQ(0, std::memcmp(&read[i].config, &builtin[i].config, sizeof(ControllerConfig))) << i;
    }
}

TEST(IniValue, QuotesWhatAPlainValueCouldNotHoldAndReadsBackEveryName) {
    // Each name has something a bare value could lose or that could end it early: blanks at the
    // ends, quotes, comment marks, a tab, a line break, a backslash, nothing at all, or letters
    // beyond ASCII.
    const std::string names[] = {"Laser on", "  $HOME \"quoted\" ; not a comment", "a#b", "tab\there",
                                 "line\nbreak", "back\\slash", "\"", "", "Grüße"};
    for (const std::string& name : names) {
        // A fresh document for each name, so that group 0 and entry 0 below are the ones just
        // parsed.
        IniDocument document;
        std::string error;
        // The value has to stay on one line. For "line\nbreak" this means that the break must be
        // written in an escaped form, or the reader would see a second line without a key.
        ASSERT_TRUE(parse_ini("[g]\nname=" + ini_value(name) + "\n", "t.ini", document, error)) << error;
        EXPECT_EQ(document.groups.at(0).entries.at(0).value, name);
    }
    EXPECT_EQ(ini_value("Laser on"), "Laser on") << "plain where it can be";
}

}  // namespace
