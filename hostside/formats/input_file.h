// Reading an input file: only a regular file, and only up to a limit that is
// checked before anything is read, so a directory, a FIFO, a device or a huge
// file is refused with a message that names it, in constant memory.
#pragma once

#include <cstdint>
#include <cstddef>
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

// A regular file read a piece at a time into one buffer small enough for the
// processor's cache to keep, for readers that take a file in as it comes.
// Any problem (not a regular file, more than `max_size` bytes, a read error)
// is only a false: the caller then reads the file with read_regular_file,
// which words it.
class FilePieces {
public:
    FilePieces(const std::string& path, size_t max_size, size_t piece);
    ~FilePieces();
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;

    // The size the file had when it was opened.
    size_t size() const { return size_; }
    // Keeps the last `keep` bytes (fewer than a piece) of what the buffer
    // held at its front and fills the rest of the piece behind them; `held`
    // is then all the buffer holds, `at_end` whether the file's end is in it.
    // False on a problem.
    bool next(size_t keep, std::string_view& held, bool& at_end);

private:
    int fd_ = -1;
    size_t size_ = 0, max_size_, piece_, held_ = 0, read_ = 0;
    std::unique_ptr<char[]> buffer_;
};

// What a file that is not a regular one is, for messages: "a directory",
// "a FIFO (named pipe)", "a character device", ...; `mode` as stat gives it.
std::string file_kind(unsigned mode);
