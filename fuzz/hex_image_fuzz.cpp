// Saved images in hexadecimal, as a job keeps them. First byte even: the rest
// is the image's text, drawn from hex digits of both cases, blanks, tabs and a
// few letters that are no digit; the job parser must accept it exactly when
// this harness's own reading (blanks ignored, an even count of digits, a size
// a saved image can have) does, with the same bytes. First byte odd: the rest
// is an image's bytes; a job holding it is written and read back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/job_file.h"

namespace {

const std::string kFile = "fuzz.vxjob";

std::string job_with_image(const std::string& hex) {
    return "[job]\nformat=vaxo-workbench-job\nversion=1\nelements=1\n[elements/1]\nname=fuzz\nimage=" + hex +
           "\n[end]\ncomplete=yes\n";
}

// The harness's reading of an image's hexadecimal text.
bool read_hex(const std::string& text, std::vector<uint8_t>& bytes) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits += c;
    if (digits.size() % 2) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = nibble(digits[i]), low = nibble(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Job job;
    std::string error;
    if ((data[0] & 1) == 0) {
        static const char kAlphabet[] = "0123456789abcdefABCDEF0123456789 \tgxG-";
        std::string hex;
        for (size_t i = 1; i < size; ++i) hex += kAlphabet[data[i] % (sizeof kAlphabet - 1)];
        // A value's edge blanks are the INI reader's, not the image's.
        while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\t')) hex.pop_back();
        std::vector<uint8_t> want;
        const bool valid = read_hex(hex, want) && check_image_size(want).empty();
        const bool parsed = parse_job(job_with_image(hex), kFile, job, error);
        FUZZ_CHECK(parsed == valid);
        if (parsed) FUZZ_CHECK(job.elements.size() == 1 && job.elements[0].image == want);
        return 0;
    }
    const std::vector<uint8_t> image(data + 1, data + size);
    if (!check_image_size(image).empty()) return 0;
    job.controllers = builtin_controllers();
    job.elements.push_back({"fuzz", image});
    Job again;
    FUZZ_CHECK(parse_job(job_text(job), kFile, again, error));
    FUZZ_CHECK(again.elements.size() == 1 && again.elements[0].image == image);
    return 0;
}
