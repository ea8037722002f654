// The job run: short jobs of images made with the workbench's own encoder,
// run through the plug-in's exports, and the state of every output after
// each step; the VCD of the same jobs read back gives the same states.
#include "tests/workbench/workbench_fixture.h"

#include <map>
#include <sstream>

#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include "workbench/commands/session.h"
#include "hostside/run/run_job.h"
#include "hostside/run/run_report.h"
#include "hostside/run/run_vcd.h"

namespace {

// Each job here is built from short lists of fields, run through a session's host and compared
// with state texts written out by hand. The path is image_of, then job_of, then run_of, whose
// JobRun is read by states_after for the texts and by job_run_vcd for the waveform. That waveform
// is parsed again by read_vcd and compared with vcd_bits, so the expected bits come from the model
// and not from the writer. Steps count from 0 with -1 for the state before the first, while VCD
// times count from 0 for that same state, so time t belongs to step t - 1. The last tests look at
// the report text, at replacing a step and at how single writes are worded.
struct TextValue {
    const char* name;
    const char* text;
};

// Fields that are not listed keep what default_image gives them, so a case shows just what matters
// to it. Every name must be one that find_field knows, because its result is dereferenced
// directly, and the index must lie within that field's values. Texts are set after the numbers.
Bytes image_of(std::initializer_list<FieldValue> fields, std::initializer_list<TextValue> texts = {}) {
    DecodedImage image = default_image();
    for (const FieldValue& field : fields) find_field(image, field.name)->values.at(field.index) = field.value;
    for (const TextValue& text : texts) find_field(image, text.name)->text = text.text;
    return encode_image(image);
}

JobRun run_of(const Job& job) {
    Session session;
    std::string error;
    // The function returns a value, and the ASSERT macros of GoogleTest work only in functions
    // returning void, hence EXPECT here and below.
    EXPECT_TRUE(open_session(options_for("run"), session, error)) << error;
    // The host and the JobRun get the same controller set, and the host gets it before the first
    // element runs. The warnings expected in the cases name controllers from this set.
    session.host->report_controllers(job.controllers);
    JobRun run(job.controllers);
    EXPECT_TRUE(run_job(*session.host, job.elements, run, error)) << error;
    return run;
}

// "c:NAME state" for every output the job drives, after step k (-1: before).
std::vector<std::string> states_after(const JobRun& run, long k) {
    // Lines come in the order of controllers_used and then of kRunPorts, and the lists in
    // run_cases must follow it: ANALOG10_1 stands before DIGITAL8_1, for example. Whether a port
    // is listed does not depend on k, so a port first set in step 3 already shows as x after step
    // 1.
    std::vector<std::string> shown;
    for (uint32_t c : run.controllers_used())
        for (int p = 0; p < kRunPortCount; ++p)
            if (run.drives(c, p))
                shown.push_back(std::to_string(c) + ":" + kRunPorts[p].name + " " +
                                port_state_text(p, run.state(c, p, k)));
    return shown;
}

// One test case. The list in after needs exactly one entry for each element, and warnings must
// match the job's warnings in number, so an empty list means that none may appear.
struct RunCase {
    const char* name;
    ControllerSet controllers;
    std::vector<Bytes> elements;
    std::vector<std::vector<std::string>> after;  // per step: states_after
    std::vector<std::string> warnings;            // parts every warning of the job must show, in order
};

const uint32_t D8 = OUT_DIGITAL8_1;

// A write changes only the bits in its mask, and x marks bits not yet set. In the first case 0xFF
// under mask 0x0F gives xxxx1111, 0x01 under 0x03 then gives xxxx1101, and 0xA0 under 0xF0 gives
// 10101101. The fourth image has a mask but no output flag, so nothing changes. LASER1 is one port
// with two modes: value 200 is 11001000, and clearing bit 7 through the bits mode leaves 72. It is
// expected as bits while some are unknown and as a decimal number once all are known.
std::vector<RunCase> run_cases() {
    // The last three cases expect a warning and yet the new state, as a warning does not hold back
    // the write. For occupied bits 0x03, the first mask 0x0F overlaps them and is warned about as
    // bits 0x3, while the second mask 0xF0 does not overlap and adds no warning.
    return {
        {"MasksLeaveTheOtherBitsAlone",
         {{"Scanner A", make_controller(0, D8 | OUT_DIGITAL32)}},
         {image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0xFF}, {"digital8_mask", 0, 0x0F}}),
          image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0x01}, {"digital8_mask", 0, 0x03}}),
          image_of({{"output_flags", 0, D8 | OUT_DIGITAL32}, {"digital8_value", 0, 0xA0}, {"digital8_mask", 0, 0xF0},
                    {"digital32_value", 0, 0xFFFFFFFF}, {"digital32_mask", 0, 0xFFFF}}),
          image_of({{"output_flags", 0, 0}, {"digital8_mask", 0, 0xFF}})},
         {{"0:DIGITAL8_1 xxxx1111", "0:DIGITAL32 " + std::string(32, 'x')},
          {"0:DIGITAL8_1 xxxx1101", "0:DIGITAL32 " + std::string(32, 'x')},
          {"0:DIGITAL8_1 10101101", "0:DIGITAL32 " + std::string(16, 'x') + std::string(16, '1')},
          {"0:DIGITAL8_1 10101101", "0:DIGITAL32 " + std::string(16, 'x') + std::string(16, '1')}},
         {}},
        {"LaserPortSwitchesBetweenBitAndValueMode",
         {{"Scanner A", make_controller(0, OUT_LASER1_VALUE | OUT_LASER1_BITS)}},
         {image_of({{"output_flags", 0, OUT_LASER1_BITS}, {"laser_value", 0, 0x05}, {"laser_bits_mask", 0, 0x0F}}),
          image_of({{"output_flags", 0, OUT_LASER1_VALUE}, {"laser_value", 0, 200}}),
          image_of({{"output_flags", 0, OUT_LASER1_BITS}, {"laser_value", 0, 0x00}, {"laser_bits_mask", 0, 0x80}})},
         {{"0:LASER1 xxxx0101"}, {"0:LASER1 200"}, {"0:LASER1 72"}},
         {}},
        {"TwoControllersKeepTheirOwnStates",
         {{"Scanner A", make_controller(0, D8)}, {"Scanner B", make_controller(1, D8 | OUT_ANALOG10_1)}},
         {image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0x11}, {"digital8_mask", 0, 0xFF}}),
          image_of({{"controller_index", 0, 1}, {"output_flags", 0, D8 | OUT_ANALOG10_1},
                    {"digital8_value", 0, 0x0F}, {"digital8_mask", 0, 0x0F}, {"analog10_value", 0, 512}}),
          image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0x00}, {"digital8_mask", 0, 0x10}})},
         {{"0:DIGITAL8_1 00010001", "1:ANALOG10_1 x", "1:DIGITAL8_1 xxxxxxxx"},
          {"0:DIGITAL8_1 00010001", "1:ANALOG10_1 512", "1:DIGITAL8_1 xxxx1111"},
          {"0:DIGITAL8_1 00000001", "1:ANALOG10_1 512", "1:DIGITAL8_1 xxxx1111"}},
         {}},
        {"AStepSettingManyOutputsKeepsThemAll",
         {{"Scanner A", make_controller(0, OUT_LASER1_VALUE | D8 | OUT_DIGITAL16_1 | OUT_DIGITAL32 | OUT_ANALOG10_1)}},
         {image_of({{"output_flags", 0, OUT_LASER1_VALUE | D8 | OUT_DIGITAL16_1 | OUT_DIGITAL32 | OUT_ANALOG10_1},
                    {"laser_value", 0, 165}, {"analog10_value", 0, 512}, {"digital8_value", 0, 0x05},
                    {"digital8_mask", 0, 0x0F}, {"digital16_value", 0, 0x8001}, {"digital16_mask", 0, 0x8001},
                    {"digital32_value", 0, 0x1}, {"digital32_mask", 0, 0x3}}),
          image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0xF0}, {"digital8_mask", 0, 0x30}})},
         {{"0:LASER1 165", "0:ANALOG10_1 512", "0:DIGITAL8_1 xxxx0101", "0:DIGITAL16_1 1" + std::string(14, 'x') + "1",
           "0:DIGITAL32 " + std::string(30, 'x') + "01"},
          {"0:LASER1 165", "0:ANALOG10_1 512", "0:DIGITAL8_1 xx110101", "0:DIGITAL16_1 1" + std::string(14, 'x') + "1",
           "0:DIGITAL32 " + std::string(30, 'x') + "01"}},
         {}},
        {"AnOutputTheControllerLacksIsAppliedWithAWarning",
         {{"Scanner A", make_controller(0, OUT_LASER1_VALUE)}},
         {image_of({{"output_flags", 0, OUT_ANALOG10_1}, {"analog10_value", 0, 512}})},
         {{"0:ANALOG10_1 512"}},
         {"step 1 \"e1\": OUT_ANALOG10_1 is not offered by controller 0 (Scanner A)"}},
        {"OccupiedBitsAreAppliedWithAWarning",
         {{"Scanner A", make_controller(0, D8, {{D8, 0x03}})}},
         {image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0x05}, {"digital8_mask", 0, 0x0F}}),
          image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0x80}, {"digital8_mask", 0, 0xF0}})},
         {{"0:DIGITAL8_1 xxxx0101"}, {"0:DIGITAL8_1 10000101"}},
         {"step 1 \"e1\": OUT_DIGITAL8_1 bits 0x3 are occupied on controller 0 (Scanner A)"}},
        {"AControllerNotInTheSetOffersNothing",
         {{"Scanner A", make_controller(0, D8)}},
         {image_of({{"controller_index", 0, 4}, {"output_flags", 0, OUT_ANALOG8_2}, {"analog8_value", 1, 7}})},
         {{"4:ANALOG8_2 7"}},
         {"step 1 \"e1\": OUT_ANALOG8_2 is not offered by controller 4 (not configured)"}},
    };
}

// Elements are named from e1 upwards, which the expected warnings rely on when they quote step 1
// "e1".
Job job_of(const RunCase& c) {
    Job job;
    job.controllers = c.controllers;
    for (size_t i = 0; i < c.elements.size(); ++i) job.elements.push_back({"e" + std::to_string(i + 1), c.elements[i]});
    return job;
}

// A small VCD reader: the variables by scope and name, and each one's value
// (MSB first, x for unknown) at every time, carried forward from its last change.
struct Vcd {
    // Value changes carry just the short id, so this map leads from it back to the readable name.
    std::map<std::string, std::string> names;  // id -> "scope.NAME"
    std::map<std::string, int> widths;
    // Entry 0 is the state before the first step and entry t the state after t steps.
    std::vector<std::map<std::string, std::string>> at;  // per time: "scope.NAME" -> bits
    std::string comment;
};

// Reads word by word and keeps the running values in current. A time's values follow its # marker,
// so a snapshot is taken when the next marker arrives and once more at the end of the text. Words
// that match no branch, such as $upscope or $end, are skipped.
Vcd read_vcd(const std::string& text) {
    Vcd vcd;
    std::istringstream in(text);
    std::string word, scope;
    std::map<std::string, std::string> current;
    while (in >> word) {
        if (word == "$scope") {
            in >> word >> scope >> word;
        } else if (word == "$var") {
            std::string type, id, name, end;
            int width;
            in >> type >> width >> id >> name >> end;
            // The scope is part of the name because two controllers can have a port of the same
            // name, as both do with DIGITAL8_1 in the two-controller case.
            vcd.names[id] = scope + "." + name;
            vcd.widths[scope + "." + name] = width;
        } else if (word == "$comment") {
            while (in >> word && word != "$end") vcd.comment += word + " ";
        } else if (word == "$version" || word == "$timescale" || word == "$date") {
            // The body must be consumed here: the 1 of a timescale would otherwise be taken for a
            // value change of a one-bit variable.
            while (in >> word && word != "$end") {
            }
        } else if (word[0] == '#') {
            // The first #0 closes nothing, so it stores no snapshot. For the markers #0, #1, #2
            // the sizes after this line are 0, 1, 2, which is what the next check compares with
            // the number in the marker. A skipped or repeated time therefore fails.
            if (!vcd.at.empty() || word != "#0") vcd.at.push_back(current);
            EXPECT_EQ(std::stoul(word.substr(1)), vcd.at.size()) << "times go one by one";
        } else if (word[0] == 'b') {
            std::string id;
            in >> id;
            // A vector change has its id as a separate word, while a one-bit change below has
            // value and id joined. The digits are kept as written with no padding, so a vector
            // shortened on the left would not equal the full-width text of vcd_bits.
            current[vcd.names.at(id)] = word.substr(1);
        } else if (word[0] == '0' || word[0] == '1' || word[0] == 'x') {
            current[vcd.names.at(word.substr(1))] = word.substr(0, 1);
        }
    }
    // No marker follows the last time, so its snapshot is stored here.
    vcd.at.push_back(current);
    return vcd;
}

// What the model's states should look like in the VCD: bits, MSB first.
std::string vcd_bits(int port, const PortState& state) {
    // Every port is given as bits here, even those that port_state_text shows as a number: LASER1
    // at 72 becomes 01001000. With known 0x0F and value 0x05 on eight bits the result is xxxx0101.
    std::string bits;
    for (int bit = port_width(kRunPorts[port]) - 1; bit >= 0; --bit)
        bits += !(state.known >> bit & 1) ? 'x' : (state.value >> bit & 1) ? '1' : '0';
    return bits;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class JobRunCases : public testing::TestWithParam<RunCase> {};

TEST_P(JobRunCases, StatesAfterEachStepAndTheirVcd) {
    const RunCase& c = GetParam();
    const JobRun run = run_of(job_of(c));
    // Must stop the test on a mismatch, since the loop below asks the run for one state per
    // expected entry.
    ASSERT_EQ(run.size(), c.after.size());
    for (size_t k = 0; k < c.after.size(); ++k) EXPECT_EQ(states_after(run, static_cast<long>(k)), c.after[k]) << "after step " << k + 1;
    // Before the first step nothing is known, so each text ends in x, whether it is a row of bits
    // or the single x of an analog port.
    for (const std::string& before : states_after(run, -1)) EXPECT_EQ(before.back(), 'x') << before;

    std::vector<std::string> warnings;
    for (const auto& [k, warning] : run.warnings()) warnings.push_back(warning);
    // Equal counts make an unexpected warning fail as well, and keep the indexes of the loop below
    // within both lists.
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];

    const Vcd vcd = read_vcd(job_run_vcd(run));
    EXPECT_NE(vcd.comment.find("one time unit is one element"), std::string::npos);
    ASSERT_EQ(vcd.at.size(), run.size() + 1);
    for (size_t t = 0; t <= run.size(); ++t) {
        for (uint32_t controller : run.controllers_used()) {
            const std::string scope = "controller_" + std::to_string(controller) + ".";
            for (int p = 0; p < kRunPortCount; ++p) {
                if (!run.drives(controller, p)) continue;
                const std::string name = scope + kRunPorts[p].name;
                EXPECT_EQ(vcd.widths.at(name), port_width(kRunPorts[p]));
                // The cast comes before the subtraction so that time 0 gives step -1 and not a
                // huge unsigned number.
                EXPECT_EQ(vcd.at[t].at(name), vcd_bits(p, run.state(controller, p, static_cast<long>(t) - 1)))
                    << name << " at #" << t;
            }
            // No case in run_cases sets pulse_flags, so PULSE is unknown at time 0 and 0 from the
            // first step on.
            EXPECT_EQ(vcd.at[t].at(scope + "PULSE"), t == 0 ? "x" : "0");
        }
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Jobs, JobRunCases, testing::ValuesIn(run_cases()),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Each step also holds data that must not go out: step 1 has a text for SERIAL2 without its flag,
// and step 2 has a pulse duration without pulse_flags.
TEST(JobRun, PulseAndSerialTextsGoOutAtTheirStep) {
    Job job;
    job.controllers = {{"Scanner A", make_controller(0, OUT_SERIAL1 | OUT_SERIAL2)}};
    job.elements = {
        {"go", image_of({{"output_flags", 0, OUT_SERIAL1}, {"pulse_flags", 0, 1}, {"pulse_duration_us", 0, 250000}},
                        {{"serial_text1", "GO[CR]"}, {"serial_text2", "not sent"}})},
        {"quiet", image_of({{"output_flags", 0, OUT_SERIAL2}, {"pulse_duration_us", 0, 9}}, {{"serial_text2", "A[CR][LF]"}})},
    };
    const JobRun run = run_of(job);
    const std::string report = format_job_run(run);
    // The match runs to the end of the line, so an extra SERIAL2 entry after SERIAL1 would break
    // it. The [CR] of the field appears in the report as an escaped \r, and 250000 microseconds as
    // 250.000 ms.
    EXPECT_NE(report.find("step 1 \"go\" controller 0 (Scanner A): PULSE 250.000 ms, SERIAL1 \"GO\\r\"\n"),
              std::string::npos) << report;
    EXPECT_NE(report.find("step 2 \"quiet\" controller 0 (Scanner A): SERIAL2 \"A\\r\\n\"\n"), std::string::npos)
        << report;
    const Vcd vcd = read_vcd(job_run_vcd(run));
    ASSERT_EQ(vcd.at.size(), 3u);
    EXPECT_EQ(vcd.at[1].at("controller_0.PULSE"), "1");
    EXPECT_EQ(vcd.at[2].at("controller_0.PULSE"), "0");
}

TEST(JobRun, ReplacingAStepChangesTheStatesAfterItOnly) {
    const RunCase masks = run_cases()[0];
    JobRun run = run_of(job_of(masks));
    // Step 2 now sets the high nibble instead: step 1's low bits stay as it left them.
    const Bytes image = image_of({{"output_flags", 0, D8}, {"digital8_value", 0, 0x50}, {"digital8_mask", 0, 0xF0}});
    // A second run supplies the effect of the new image, so the replacement has also gone through
    // the plug-in. Its first element matches the first of the run being edited.
    const JobRun edited = run_of(Job{masks.controllers, {{"a", masks.elements[0]}, {"b", image}}});
    // The index counts from 0, so 1 is the second step. The states after it are worked out anew:
    // 1111 in the low bits with 0x50 under 0xF0 gives 01011111, and step 3 then gives 10101111. It
    // was 10101101 before, as the old step 2 cleared bit 1.
    run.replace(1, "b", edited.step(1).effect);
    EXPECT_EQ(states_after(run, 0), masks.after[0]);
    EXPECT_EQ(states_after(run, 1)[0], "0:DIGITAL8_1 01011111");
    EXPECT_EQ(states_after(run, 2)[0], "0:DIGITAL8_1 10101111");
    EXPECT_EQ(states_after(run, 3)[0], "0:DIGITAL8_1 10101111");
}

// The range runs from the highest to the lowest bit of the mask, with a dash for each bit between
// them that the mask leaves out. Mask 0x81 with value 0x80 thus reads bits 7..0 1------0. A single
// bit is worded as bit, an empty mask as none, and an analog port shows its number.
TEST(JobRun, ChangesAreWrittenAsTheBitsTheyChange) {
    const struct {
        PortWrite write;
        const char* text;
    } cases[] = {
        {{16, OUT_DIGITAL8_1, 0x0F, 0x05, 0x05}, "DIGITAL8_1 bits 3..0 0101"},
        {{16, OUT_DIGITAL8_1, 0x81, 0x80, 0x80}, "DIGITAL8_1 bits 7..0 1------0"},
        {{16, OUT_DIGITAL8_1, 0x10, 0x00, 0x00}, "DIGITAL8_1 bit 4 0"},
        {{16, OUT_DIGITAL8_1, 0x00, 0x00, 0x00}, "DIGITAL8_1 bits none"},
        {{4, OUT_ANALOG10_1, 0x3FF, 512, 512}, "ANALOG10_1 512"},
        {{0, OUT_LASER1_BITS, 0x30, 0x10, 0x10}, "LASER1 bits 5..4 01"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_text(c.write), c.text);
    // The argument is in microseconds, and three decimals keep even a single one visible.
    EXPECT_EQ(pulse_text(250000), "PULSE 250.000 ms");
    EXPECT_EQ(pulse_text(1), "PULSE 0.001 ms");
}

}  // namespace
