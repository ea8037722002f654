// Any bytes as a job file. The parser either refuses it with a message naming
// the file, leaving the job it was given alone, or reads elements whose images
// a host may load (sizes checked) and a controller set; what it read, written
// out and read again, is the same job, and writing that gives the same text.
// The fast reader of the writer's own layout gives what the general reader does.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/same_controllers.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/job_file.h"

namespace {

const std::string kFile = "fuzz.vxjob";

bool same(const Job& a, const Job& b) {
    if (a.elements.size() != b.elements.size()) return false;
    for (size_t i = 0; i < a.elements.size(); ++i)
        if (a.elements[i].name != b.elements[i].name || a.elements[i].image != b.elements[i].image) return false;
    return same_controllers(a.controllers, b.controllers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Job job;
    job.elements.push_back({"untouched", std::vector<uint8_t>{0x00, 0x07}});
    const Job sentinel = job;
    std::string error;
    // The fast reader of the writer's layout and the general reader agree.
    Job general = job;
    std::string general_error;
    const bool general_read = parse_job(text, kFile, general, general_error, JobReader::general);
    const bool read = parse_job(text, kFile, job, error);
    FUZZ_CHECK(read == general_read && error == general_error && same(job, general));
    if (!read) {
        FUZZ_CHECK(error.rfind(kFile + ":", 0) == 0);
        FUZZ_CHECK(same(job, sentinel));
        return 0;
    }
    for (const JobElement& element : job.elements) FUZZ_CHECK(check_image_size(element.image.data(), element.image.size()).empty());
    FUZZ_CHECK(!job.controllers.empty());

    const std::string written = job_text(job);
    Job again;
    if (!parse_job(written, kFile, again, error))
        std::fprintf(stderr, "the written job does not read back: %s\n%s\n", error.c_str(), written.c_str());
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(same(job, again));
    FUZZ_CHECK(job_text(again) == written);
    return 0;
}
