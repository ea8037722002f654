// Reading an input file: only a regular file, and only up to a limit that is
// checked before anything is read, so a directory, a FIFO, a device or a huge
// file is refused with a message that names it, in constant memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The largest controller set or job the workbench reads.
constexpr size_t kTextFileLimit = 4u << 20;  // 4 MiB: a controller set
// A job holds about a kilobyte of text per element: room for some 60,000.
constexpr size_t kJobFileLimit = 64u << 20;  // 64 MiB

// Reads the whole of `path`, at most `max_size` bytes; `what` names the kind
// of file for the message about its size ("a saved image"). False with
// `error` set: "FILE: no such file", "FILE: is a directory, not a file",
// "FILE: is 600 bytes; a saved image holds at most 472".
bool read_regular_file(const std::string& path, size_t max_size, const char* what, std::string& bytes,
                       std::string& error);
bool read_regular_file(const std::string& path, size_t max_size, const char* what, std::vector<uint8_t>& bytes,
                       std::string& error);

// A file's bytes in memory that is not cleared before the file is read into
// it: a job is megabytes, and clearing them costs about as much as reading.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};
bool read_regular_file(const std::string& path, size_t max_size, const char* what, FileBytes& bytes,
                       std::string& error);

// What a file that is not a regular one is, for messages: "a directory",
// "a FIFO (named pipe)", "a character device", ...; `mode` as stat gives it.
std::string file_kind(unsigned mode);
