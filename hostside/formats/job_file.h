// A job: named elements, each kept as its saved image, and the controller set
// they were made for. The reader takes exactly what the writer writes
// (ini_text.h is the syntax; comments and blank lines aside):
//   [job]
//   format=vaxo-workbench-job        marks the file as ours
//   version=1
//   elements=2                       how many [elements/N] groups follow
//   [controllers/Scanner A]          the controller set, as in a controller file;
//   index=0                          without any, the built-in set
//   outputs=...
//   [elements/1]                     1..N in list order
//   name=Laser on                    quoted where blanks, ; or # need it
//   image=0007 01d8 ...              the saved image in hexadecimal, blanks allowed
//   [end]
//   complete=yes                     last: a file cut short lacks it
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostside/formats/controller_set.h"

// A saved image's bytes, never changed once made; copies share them. The
// images of a job read from a file all lie in one block that its elements
// share: a job of thousands would otherwise be thousands of allocations.
class JobImage {
public:
    using value_type = uint8_t;
    using const_iterator = const uint8_t*;
    using iterator = const_iterator;

    JobImage() = default;
    JobImage(std::vector<uint8_t> bytes);  // implicit: an image is its bytes
    // `size` bytes at `data`, which lie in `block`.
    JobImage(std::shared_ptr<const uint8_t[]> block, const uint8_t* data, size_t size)
        : owner_(std::move(block)), data_(data), size_(size) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    uint8_t operator[](size_t at) const { return data_[at]; }
    std::vector<uint8_t> bytes() const { return {begin(), end()}; }

    friend bool operator==(const JobImage& a, const JobImage& b);
    friend bool operator!=(const JobImage& a, const JobImage& b) { return !(a == b); }

private:
    std::shared_ptr<const void> owner_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

struct JobElement {
    std::string name;
    JobImage image;
};

struct Job {
    ControllerSet controllers;
    std::vector<JobElement> elements;
};

// The file's text for `job`.
std::string job_text(const Job& job);
// How many bytes that text takes, without it being made.
size_t job_text_size(const Job& job);
// Whether the reader takes that text back: false with the reader's message
// (`path` as the file's name) where it would refuse it.
bool job_text_reads_back(const Job& job, const std::string& path, std::string& error);

// Reads a job; on any problem returns false with `error` naming the file and
// the problem, and leaves `job` as it was.
bool load_job(const std::string& path, Job& job, std::string& error);
// `general` reads with the general INI reader only; by default the writer's
// own layout is read straight from the bytes where the text is exactly that.
// Both give the same job or the same error.
enum class JobReader { fastest, general };
bool parse_job(std::string_view text, const std::string& path, Job& job, std::string& error,
               JobReader reader = JobReader::fastest);

// Saves atomically: the old file stays whole until the new one is complete.
// The text is made and written a piece at a time.
bool save_job(const std::string& path, const Job& job, std::string& error);
