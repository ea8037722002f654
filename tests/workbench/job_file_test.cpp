// Job files: the reader takes exactly what the writer writes, and refuses
// everything else with the file and the place named, changing nothing.
#include "tests/workbench/workbench_fixture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "hostside/host/controller_description.h"
#include <vaxo/output_flags.h>
#include "hostside/formats/job_file.h"
#include <fmt/format.h>

namespace {

// Checks the job format from three sides: what save_job and job_text write, what load_job and
// parse_job accept or refuse, and that the quicker ways agree with the plain ones. job_text is the
// measure for saving in pieces, and parse_job with JobReader::general is the measure for the fast
// and the piecewise reading. Broken inputs come from changing one spot in a valid text, often
// through replaced, so a new layout in the writer also changes what these cases test.
Job sample_job() {
    Job job;
    job.controllers = builtin_controllers();
    job.elements.push_back({"Laser on", make_image(7, {{"output_flags", 0, OUT_LASER1_VALUE}, {"laser_value", 0, 0xA5}})});
    // Leading blanks, quotes and a semicolon mean the name cannot stand bare in the file, so tests
    // built on this job cover a quoted name beside the plain "Laser on".
    job.elements.push_back({"  $HOME \"quoted\" ; not a comment", make_image(7, {{"controller_index", 0, 2}})});
    return job;
}

// The job the README shows: one controller, two elements.
Job readme_job() {
    Job job;
    // Has to stay in step with the README's example, the controller included, since the comparison
    // goes over every line of the text.
    job.controllers = {{"Scanner A", make_controller(0, OUT_LASER1_VALUE | OUT_DIGITAL8_1, {{OUT_DIGITAL8_1, 0x03}})}};
    job.elements.push_back({"Laser on", make_image(7, {{"output_flags", 0, OUT_LASER1_VALUE}, {"laser_value", 0, 0xA5}})});
    job.elements.push_back(
        {"Digital bit 4 low", make_image(7, {{"output_flags", 0, OUT_DIGITAL8_1}, {"digital8_mask", 0, 0x10}})});
    return job;
}

// std::getline drops the line breaks and adds no empty line after a final one, so a text gives the
// same lines with or without its last break. An empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readme_job_example() {
    std::ifstream in(std::string(VAXO_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    // Takes the first ini block after "## Jobs", so the README must hold both. 7 is the length of
    // the opening fence with its line break; the result ends right before the closing fence.
    const size_t start = readme.find("```ini\n", readme.find("## Jobs"));
    return readme.substr(start + 7, readme.find("```", start + 7) - start - 7);
}

TEST(JobFile, TheReadmesExampleIsWhatTheWriterWrites) {
    const std::vector<std::string> shown = lines_of(readme_job_example());
    const std::vector<std::string> written = lines_of(job_text(readme_job()));
    ASSERT_EQ(shown.size(), written.size()) << job_text(readme_job());
    for (size_t i = 0; i < shown.size(); ++i) {
        // The README shortens the long image lines with " ...".
        const size_t cut = shown[i].rfind(" ...");
        // Only a " ..." at the very end counts as a shortening. The npos test is needed because
        // npos + 4 wraps to 3: without it a line of three characters would pass for a shortened
        // one.
        if (cut != std::string::npos && cut + 4 == shown[i].size())
            EXPECT_EQ(written[i].substr(0, cut), shown[i].substr(0, cut)) << "line " << i + 1;
        else
            EXPECT_EQ(written[i], shown[i]) << "line " << i + 1;
    }
}

TEST(JobFile, SavesAndReadsBackByteForByte) {
    ScratchDir dir;
    // Version 1 images of an even and an odd length: the hex ends in a whole
    // group, or in a lone byte.
    std::vector<uint8_t> image_52 = make_image(1, {}), image_53 = make_image(1, {});
    // In hex, 52 bytes make 26 groups of two bytes; 53 make the same 26 and one byte over.
    image_52.resize(52);
    image_53.resize(53, 0xAB);
    Job short_images{builtin_controllers(), {{"52 bytes", image_52}, {"53 bytes", image_53}}};
    // The third job has controllers but no elements: head, controllers and end marker must be
    // enough for the reader.
    for (const Job& job : {sample_job(), readme_job(), Job{builtin_controllers(), {}}, short_images}) {
        std::string error;
        ASSERT_TRUE(save_job(dir.file("a.vxjob"), job, error)) << error;
        Job read;
        ASSERT_TRUE(load_job(dir.file("a.vxjob"), read, error)) << error;
        ASSERT_EQ(read.elements.size(), job.elements.size());
        for (size_t i = 0; i < job.elements.size(); ++i) {
            EXPECT_EQ(read.elements[i].name, job.elements[i].name);
            EXPECT_EQ(read.elements[i].image, job.elements[i].image);
        }
        ASSERT_TRUE(save_job(dir.file("b.vxjob"), read, error)) << error;
        // Covers the controllers, which the loop leaves out.
        EXPECT_EQ(read_file(dir.file("a.vxjob")), read_file(dir.file("b.vxjob")));
    }
}

// A job over a megabyte: its text takes several of the pieces a file is
// read and written in.
Job job_of_900_elements() {
    Job job = sample_job();
    // The sample's two elements count, so i runs from 0 to 897. An image of 471 bytes takes 942
    // digits and 235 blanks; with its group and name lines an element comes to about 1200 bytes,
    // and 900 of them to more than 1,000,000. The mask keeps the value in one byte: Element 256
    // holds 0 again.
    for (int i = 0; job.elements.size() < 900; ++i)
        job.elements.push_back({"Element " + std::to_string(i), make_image(7, {{"laser_value", 0, i & 0xFF}})});
    return job;
}

// A save makes its text a piece at a time into one buffer and writes it in
// pieces of the same size: what was made past a piece's end, and a part
// longer than a piece, must reach the file whole and in order.
TEST(JobFile, ASaveInPiecesWritesTheTextAsMadeWhole) {
    ScratchDir dir;
    const Job many = job_of_900_elements();
    Job long_names = many;
    // 300 << 10 is 307200 bytes, more than the 262144 of the piece that the test of reading in
    // pieces counts with. The next name, of 204800 bytes, follows directly, so two long parts come
    // one after the other.
    long_names.elements[300].name = std::string(300 << 10, 'n');  // longer than a piece
    long_names.elements[301].name = std::string(200 << 10, 'm');  // fills most of the next one
    for (const Job& job : {many, long_names}) {
        std::string error;
        ASSERT_TRUE(save_job(dir.file("big.vxjob"), job, error)) << error;
        const Bytes saved = read_file(dir.file("big.vxjob"));
        const std::string whole = job_text(job);
        ASSERT_GT(whole.size(), 1000000u);  // several pieces
        // Needed beside the mismatch below, which reaches saved.end() also when the file is cut
        // short but agrees up to there.
        EXPECT_EQ(saved.size(), whole.size());
        // Passing both ends keeps the walk inside the shorter text. The cast matters for bytes
        // above 0x7F where char is signed: 0xC3 would be compared as 195 with -61.
        const auto differ = std::mismatch(saved.begin(), saved.end(), whole.begin(), whole.end(),
                                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
        EXPECT_TRUE(differ.first == saved.end()) << "first difference at byte " << differ.first - saved.begin();
    }
}

// Changes the first occurrence only, so "image=0007" meets the first element. If the text to
// replace is absent, a short note comes back in place of the job; a refusal case then fails on its
// message, where an unchanged job would simply load.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? "(" + from + " not found)" : text.replace(at, from.size(), to);
}

TEST(JobFile, AnythingButWhatTheWriterWritesIsRefusedAndChangesNothing) {
    ScratchDir dir;
    const std::string whole = job_text(sample_job());
    const std::string element1 = whole.substr(whole.find("[elements/1]"), whole.find("[elements/2]") - whole.find("[elements/1]"));
    const std::string end = "[end]\ncomplete=yes\n";
    std::string short_image = whole;
    const size_t image_at = short_image.find("image=") + 6;
    // The four bytes left still begin with 0007, so the refusal is about the length of a version 7
    // image and not about its version.
    short_image.replace(image_at, short_image.find('\n', image_at) - image_at, "0007 01d8");
    static const char kPngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", ": an empty file, not a workbench job"},
        {"cut in half", whole.substr(0, whole.size() / 2), ": the job is incomplete (cut short?)"},
        {"cut before the end marker", whole.substr(0, whole.rfind("[end]")), ": the job is incomplete (cut short?)"},
        {"end not complete", replaced(whole, "complete=yes", "complete=no"), ": the job is incomplete (cut short?)"},
        {"foreign binary", std::string(kPngStart, sizeof kPngStart - 1), ": not a workbench job"},
        {"foreign INI", "[Scanner]\nindex = 0\n", ": not a workbench job"},
        {"other format", replaced(whole, "format=vaxo-workbench-job", "format=other"), ": not a workbench job"},
        {"newer version", replaced(whole, "version=1", "version=2"),
         ":3: [job] version: job format version '2' is not supported"},
        {"count not a number", replaced(whole, "elements=2", "elements=two"), ":4: [job] elements: 'two' is not a count"},
        {"element missing", replaced(whole, "elements=2", "elements=3"),
         ":4: [job] elements: promises 3 elements, the file holds 2"},
        {"element group twice", replaced(whole, "[end]", element1 + "[end]"), ": group repeated (first on line"},
        {"end not last", replaced(whole.substr(0, whole.rfind(end)), "[elements/2]", end + "[elements/2]"), "[elements/2]: a group after [end]"},
        {"unknown key in [job]", replaced(whole, "elements=2\n", "elements=2\ncolour=red\n"),
         ":5: [job] colour: unknown key"},
        {"unknown key in an element", replaced(whole, "name=Laser on\n", "name=Laser on\ncolour=red\n"),
         "[elements/1] colour: unknown key"},
        {"unknown key in [end]", replaced(whole, "complete=yes\n", "complete=yes\ncolour=red\n"),
         "[end] colour: unknown key"},
        {"element without a name", replaced(whole, "name=Laser on\n", ""), "[elements/1]: no name"},
        {"unknown group", replaced(whole, "[elements/1]", "[extras]\n[elements/1]"), "[extras]: expected [elements/1] here"},
        {"elements out of order", replaced(replaced(whole, "[elements/1]", "[elements/X]"), "[elements/2]", "[elements/1]"),
         "[elements/X]: expected [elements/1] here"},
        {"controllers after the elements", replaced(whole, "[end]", "[controllers/Late]\nindex=5\n[end]"),
         "[controllers/Late]: expected [elements/3] here (controllers come before the elements)"},
        {"bad controller", replaced(whole, "index=1", "index=11"), "[controllers/Scanner B] index: index '11' is not 0..8"},
        {"hex damaged", replaced(whole, "image=0007", "image=zz07"), "[elements/1] image: image is not hexadecimal"},
        {"image too short", short_image, "[elements/1] image: image is not a saved image: 4 bytes, a version 7 image needs 471"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("job.vxjob", c.text);
        Job job = sample_job();
        std::string error;
        EXPECT_FALSE(load_job(path, job, error));
        // rfind from position 0 can match only at the start: the path has to open the message, not
        // just occur in it.
        EXPECT_EQ(error.rfind(path, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(job.elements[0].name, "Laser on") << "the job must be left as it was";
    }
}

// The writer puts a blank after every two bytes; a reader of the same file
// edited by hand takes blanks and tabs anywhere between the digits, either case.
TEST(JobFile, ImageHexIsReadInAnyLayoutOfBlanks) {
    ScratchDir dir;
    const Job job = sample_job();
    const std::vector<uint8_t> image = job.elements[0].image.bytes();
    std::string digits;
    for (uint8_t b : image) digits += fmt::format("{:02x}", b);
    // Puts gap before every digit whose index is a multiple of every, except the first. "000701d8"
    // becomes "0007 01d8" for 4, the writer's layout; for 3 and one blank it becomes "000 701 d8",
    // where a blank falls inside a byte.
    auto spaced = [&](size_t every, const std::string& gap) {
        std::string out;
        for (size_t i = 0; i < digits.size(); ++i) out += (i && i % every == 0 ? gap : "") + digits.substr(i, 1);
        return out;
    };
    std::string upper = spaced(4, " ");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string canonical = spaced(4, " ");
    // Both refused rows have their fault at the very end: the last digit turned into g, or one
    // more 0, which makes 943 digits out of 942. A reader that stopped checking early would let
    // them through.
    const struct {
        const char* name;
        std::string hex;
        bool read;
    } cases[] = {
        {"no blanks", digits, true},
        {"a blank between bytes", spaced(2, " "), true},
        {"tabs and runs of blanks", spaced(4, "\t  "), true},
        {"blanks inside the digit groups", spaced(3, "  "), true},
        {"upper case", upper, true},
        {"damaged at the end", canonical.substr(0, canonical.size() - 1) + "g", false},
        {"an odd digit over", canonical + " 0", false},
    };
    const std::string whole = job_text(job);
    const size_t at = whole.find("image=") + 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = whole;
        text.replace(at, text.find('\n', at) - at, c.hex);
        Job read;
        std::string error;
        ASSERT_EQ(load_job(dir.write("job.vxjob", text), read, error), c.read) << error;
        if (c.read) EXPECT_EQ(read.elements[0].image, image);
        else EXPECT_NE(error.find("[elements/1] image: image is not hexadecimal"), std::string::npos) << error;
    }
}

TEST(JobFile, OnlyARegularFileOfAtMost64MiBIsRead) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A reader
    // that did so before looking at the kind of file would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    // truncate stretches the empty file to 104857600 bytes, a hole that need not take up disk
    // space. The limit of 64 MiB is 67108864 bytes.
    ASSERT_EQ(truncate(dir.write("huge", std::string()).c_str(), 100 << 20), 0);
    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {dir.file("folder"), "is a directory, not a file"},
        {dir.file("fifo"), "is a FIFO (named pipe), not a regular file"},
        {"/dev/zero", "is a character device, not a regular file"},
        {dir.file("huge"), "is 104857600 bytes; a job holds at most 67108864"},
        {dir.file("absent"), "no such file"},
    };
    for (const auto& c : cases) {
        Job job = sample_job();
        std::string error;
        EXPECT_FALSE(load_job(c.path, job, error));
        EXPECT_EQ(error, c.path + ": " + c.problem);
    }
}

}  // namespace

// A job in the writer's own layout is read straight from its bytes; every
// text, that layout or near it, must give what the general reader gives: the
// same job or the same error.
TEST(JobFile, TheWritersLayoutReadsAsTheGeneralReaderReadsIt) {
    Job job = sample_job();
    std::vector<uint8_t> image_53 = make_image(1, {});
    image_53.resize(53, 0xC9);
    // With the sample's two this makes three elements and the next line four, hence "elements=4"
    // in a case below.
    job.elements.push_back({"53 bytes", image_53});
    job.elements.push_back({"", make_image(7, {{"laser_value", 0, 0x5A}})});
    const std::string whole = job_text(job);
    // The range from hex_at to hex_end is the first image's hex without its line break; the loop
    // of damages below walks exactly these characters.
    const size_t hex_at = whole.find("image=") + 6, hex_end = whole.find('\n', hex_at);
    const auto at_hex = [&](size_t offset, char c) { return std::string(whole).replace(hex_at + offset, 1, 1, c); };

    std::vector<std::pair<std::string, std::string>> cases = {
        {"as written", whole},
        {"upper case hex", replaced(whole, "image=0007 01d8", "image=0007 01D8")},
        {"a blank per byte", replaced(whole, "image=0007 01d8", "image=00 07 01 d8")},
        {"a name with a blank after it", replaced(whole, "name=Laser on\n", "name=Laser on \n")},
        {"a name with a comment", replaced(whole, "name=Laser on\n", "name=Laser on ; lit\n")},
        {"a quoted name with a tab", replaced(whole, "name=Laser on\n", "name=\"Laser\ton\"\n")},
        {"a quoted name with an unknown escape", replaced(whole, "name=Laser on\n", "name=\"Laser\\q\"\n")},
        {"a quoted name with text after it", replaced(whole, "name=Laser on\n", "name=\"Laser\" on\n")},
        {"a quoted name without its closing quote", replaced(whole, "name=Laser on\n", "name=\"Laser on\n")},
        {"a name that is not UTF-8", replaced(whole, "name=Laser on\n", "name=Laser \xC3 on\n")},
        {"a name in UTF-8", replaced(whole, "name=Laser on\n", "name=Laser \xC3\xA9 on\n")},
        {"a name with quotes inside it", replaced(whole, "name=Laser on\n", "name=Laser \"on\"\n")},
        {"a name with a comment sign inside it", replaced(whole, "name=Laser on\n", "name=Laser#on\n")},
        {"a name with a control character", replaced(whole, "name=Laser on\n", "name=Laser\x7F\x01on\n")},
        {"a name line too long", replaced(whole, "name=Laser on\n", "name=" + std::string(kIniMaxLine, 'x') + "\n")},
        {"line breaks of two bytes", [&] {
             std::string crlf;
             for (char c : whole) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }()},
        {"an element group in another case", replaced(whole, "[elements/2]", "[Elements/2]")},
        {"an element group among the controllers", replaced(whole, "[controllers/", "[elements/9]\n[controllers/")},
        {"an element without its image", replaced(whole, "name=Laser on\n", "name=Laser on\n[elements/9]\n")},
        {"fewer elements promised", replaced(whole, "elements=4", "elements=3")},
        {"no elements", whole.substr(0, whole.find("[elements/1]")) + "[end]\ncomplete=yes\n"},
        {"a blank line before the end", replaced(whole, "\n[end]", "\n\n[end]")},
    };
    // Every digit of the first image damaged, and every blank, one at a time.
    for (size_t offset = 0; offset < hex_end - hex_at; ++offset) {
        const bool blank = whole[hex_at + offset] == ' ';
        // The characters put in place of a digit lie right beside the valid ranges: / before 0 and
        // : after 9, @ before A and G after F, the backquote before a and g after f, so a bound
        // that is off by one shows up. A blank there leaves 941 digits, an odd number. In place of
        // a blank, 0 gives 943 digits, while a tab is still a legal layout.
        for (char c : blank ? std::string("0\t") : std::string("g:@`G/ "))
            cases.push_back({fmt::format("image character {} as '{}'", offset, c), at_hex(offset, c)});
    }
    int fast_reads = 0;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Job fast, general;
        std::string fast_error, general_error;
        // This call may take the short way, the next one is held to the general reader. Both get
        // the same file name, so that the errors can be compared whole.
        const bool read = parse_job(text, "job.vxjob", fast, fast_error);
        ASSERT_EQ(read, parse_job(text, "job.vxjob", general, general_error, JobReader::general)) << fast_error;
        EXPECT_EQ(fast_error, general_error);
        ASSERT_EQ(fast.elements.size(), general.elements.size());
        for (size_t i = 0; i < fast.elements.size(); ++i) {
            EXPECT_EQ(fast.elements[i].name, general.elements[i].name);
            EXPECT_EQ(fast.elements[i].image, general.elements[i].image);
        }
        EXPECT_EQ(job_text(fast), job_text(general));
        // Adds 1 for each text that reads. Without this count, two readers that refused everything
        // would agree and pass.
        fast_reads += read;
    }
    EXPECT_GE(fast_reads, 8);  // the layouts that read are not all refusals
}

// A job file of many elements is read a piece at a time, each element as soon
// as it lies whole in what has been read; whatever lies across the pieces,
// the file must read as the general reader reads its whole text.
TEST(JobFile, AFileReadInPiecesReadsAsTheGeneralReaderReadsIt) {
    ScratchDir dir;
    const Job job = job_of_900_elements();
    const std::string whole = job_text(job);
    // The cases below also depend on this: one changes the text at 3 * piece, which is 786432 and
    // has to lie inside it.
    ASSERT_GT(whole.size(), 1000000u);  // several pieces
    // Where each piece of the reading ends, and the lines that lie across it.
    const size_t piece = 256 << 10;
    // Gives the start of the line that holds the position. On the first line rfind returns npos,
    // and adding 1 wraps it to 0, which is that line's start.
    const auto line_across = [&](size_t at) { return whole.rfind('\n', at) + 1; };
    const auto changed_at = [&](size_t at, const std::string& with) { return std::string(whole).replace(at, 1, with); };
    std::string long_comments;
    // 90 lines of 4003 bytes make 360270, more than the 262144 of one piece, so with them the
    // [job] group alone reaches past the first piece.
    for (int i = 0; i < 90; ++i) long_comments += "; " + std::string(4000, 'c') + "\n";

    // The overlong name line goes in before the break that ends the previous line: it brings a
    // line break of its own in front, and the old one then closes it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"as written", whole},
        {"a bad digit where the first piece ends", changed_at(piece, "g")},
        {"a blank where the second piece ends", changed_at(whole.find(' ', 2 * piece), "\t")},
        {"a line break where the third piece ends", changed_at(3 * piece, "\n")},
        {"a name with a blank after it, late", replaced(whole, "name=Element 800\n", "name=Element 800 \n")},
        {"a name line too long across a piece's end",
         std::string(whole).insert(line_across(2 * piece) - 1, "\nname=" + std::string(kIniMaxLine, 'n'))},
        {"more elements promised", replaced(whole, "elements=900", "elements=901")},
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"a comment before the job", "; mine\n" + whole},
        {"a head longer than a piece", replaced(whole, "version=1\n", "version=1\n" + long_comments)},
    };
    int read_count = 0;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir.file("big.vxjob");
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before load_job opens it. Binary mode writes the line breaks as they are.
        std::ofstream(path, std::ios::binary) << text;
        Job loaded, general;
        std::string loaded_error, general_error;
        const bool read = load_job(path, loaded, loaded_error);
        ASSERT_EQ(read, parse_job(text, path, general, general_error, JobReader::general)) << loaded_error;
        EXPECT_EQ(loaded_error, general_error);
        EXPECT_EQ(job_text(loaded), job_text(general));
        read_count += read;
    }
    EXPECT_GE(read_count, 3);  // as written, the late blank, the long head
}

// A save judges the job as the reader would judge its text, without making
// the text where it can: the same verdict and the same message as reading
// the text back, and the size the text has.
TEST(JobFile, AJobIsJudgedAsTheReaderWouldJudgeItsText) {
    const auto with_element = [](const std::string& name, std::vector<uint8_t> image) {
        Job job = sample_job();
        // The new element comes after two that are known to read back, so the verdict rests on it
        // alone.
        job.elements.push_back({name, std::move(image)});
        return job;
    };
    const std::vector<uint8_t> image = make_image(7, {});
    // "name=" takes 5 characters, so a name of kIniMaxLine - 5 fills a line exactly to the limit
    // and one of kIniMaxLine - 4 goes one over. The last three rows keep a harmless name and vary
    // the image instead: 1, 0 and 600 bytes.
    const std::vector<std::pair<std::string, Job>> cases = {
        {"names quoted and plain", sample_job()},
        {"the README's job", readme_job()},
        {"no elements", Job{builtin_controllers(), {}}},
        {"a name of letters of several bytes", with_element("Laser ein \xE2\x80\x93 gr\xC3\xBCn", image)},
        {"a name with line breaks and tabs", with_element("one\ntwo\r\tthree", image)},
        {"a name with a control byte", with_element("bell \x07", image)},
        {"a name that is not UTF-8", with_element("caf\xE9", image)},
        {"a name of the longest line", with_element(std::string(kIniMaxLine - 5, 'n'), image)},
        {"a name one byte longer", with_element(std::string(kIniMaxLine - 4, 'n'), image)},
        {"an image of one byte", with_element("short", {0x00})},
        {"an empty image", with_element("empty", {})},
        {"an image too long", with_element("long", std::vector<uint8_t>(600, 0x07))},
    };
    int readable = 0;
    for (const auto& [name, job] : cases) {
        SCOPED_TRACE(name);
        const std::string text = job_text(job);
        // Checked for refused jobs too: the text can be made, and so has a size, whether or not it
        // reads back.
        EXPECT_EQ(job_text_size(job), text.size());
        Job read;
        std::string judged_error, read_error;
        const bool judged = job_text_reads_back(job, "job.vxjob", judged_error);
        EXPECT_EQ(judged, parse_job(text, "job.vxjob", read, read_error));
        EXPECT_EQ(judged_error, read_error);
        readable += judged;
    }
    // Keeps the judge and the reader from passing by merely refusing everything alike.
    EXPECT_GE(readable, 5);
}
