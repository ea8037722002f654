#include "hostside/formats/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostside/formats/message_text.h"

namespace {

std::string system_error(const std::string& path, const char* what, int code) {
    if (code == ENOENT) return message_text(_("%1: no such file"), {path});
    return message_text(wxString("%1: %2: %3"), {path, message_text(wxGetTranslation(what)), std::strerror(code)});
}

bool refuse_if_not_regular(const std::string& path, const struct stat& info, std::string& error) {
    if (S_ISREG(info.st_mode)) return true;
    error = message_text(S_ISDIR(info.st_mode) ? _("%1: is %2, not a file") : _("%1: is %2, not a regular file"),
                         {path, file_kind(info.st_mode)});
    return false;
}

bool refuse_if_too_big(const std::string& path, uint64_t size, size_t max_size, const char* what,
                       std::string& error) {
    if (size <= max_size) return true;
    error = message_text(_("%1: is %2 bytes; %3 holds at most %4"),
                         {path, std::to_string(size), message_text(wxGetTranslation(what)), std::to_string(max_size)});
    return false;
}

// A buffer whose new bytes are left as they are: they are read over at once.
struct UnclearedBuffer {
    std::unique_ptr<char[]> bytes;
    size_t used = 0, capacity = 0;
    size_t size() const { return used; }
    char& operator[](size_t at) { return bytes[at]; }
    void resize(size_t size) {
        if (size > capacity) {
            std::unique_ptr<char[]> grown(new char[size]);
            if (used) std::memcpy(grown.get(), bytes.get(), used);
            bytes = std::move(grown);
            capacity = size;
        }
        used = size;
    }
};

}  // namespace

std::string file_kind(unsigned mode) {
    if (S_ISREG(mode)) return message_text(_("a regular file"));
    if (S_ISDIR(mode)) return message_text(_("a directory"));
    if (S_ISFIFO(mode)) return message_text(_("a FIFO (named pipe)"));
    if (S_ISCHR(mode)) return message_text(_("a character device"));
    if (S_ISBLK(mode)) return message_text(_("a block device"));
    if (S_ISSOCK(mode)) return message_text(_("a socket"));
    return message_text(_("not a regular file"));
}

namespace {

// Reads into `Buffer`, which grows keeping what it holds (resize), gives its
// bytes (operator[]) and is cut to what was read (resize).
template <class Buffer>
bool read_into(const std::string& path, size_t max_size, const char* what, Buffer& bytes, std::string& error) {
    // The type is checked before the file is opened: opening a FIFO could
    // block and opening a device can have effects of its own.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = system_error(path, wxTRANSLATE("cannot read"), errno);
        return false;
    }
    if (!refuse_if_not_regular(path, info, error) || !refuse_if_too_big(path, info.st_size, max_size, what, error))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = system_error(path, wxTRANSLATE("cannot open"), errno);
        return false;
    }
    // It may have been replaced since: the open file is what counts.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) error = system_error(path, wxTRANSLATE("cannot read"), errno);
    ok = ok && refuse_if_not_regular(path, info, error) && refuse_if_too_big(path, info.st_size, max_size, what, error);
    Buffer read;
    if (ok) {
        // Sized by stat, but grown up to the limit for a file that holds more
        // than stat said (one that grows meanwhile, or one under /proc).
        read.resize(std::min(static_cast<size_t>(info.st_size), max_size) + 1);
        size_t used = 0;
        while (ok) {
            if (used == read.size()) {
                if (read.size() > max_size) {
                    error = message_text(_("%1: holds more than %2 bytes; %3 holds at most %2"),
                                         {path, std::to_string(max_size), message_text(wxGetTranslation(what))});
                    ok = false;
                    break;
                }
                read.resize(std::min(read.size() * 2, max_size + 1));
            }
            const ssize_t n = ::read(fd, &read[used], read.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = system_error(path, wxTRANSLATE("read error"), errno);
                ok = false;
            }
            if (n <= 0) break;
            used += static_cast<size_t>(n);
        }
        read.resize(used);
    }
    ::close(fd);
    if (ok) bytes = std::move(read);
    return ok;
}

}  // namespace

bool read_regular_file(const std::string& path, size_t max_size, const char* what, std::string& bytes,
                       std::string& error) {
    return read_into(path, max_size, what, bytes, error);
}

bool read_regular_file(const std::string& path, size_t max_size, const char* what, FileBytes& bytes,
                       std::string& error) {
    UnclearedBuffer read;
    if (!read_into(path, max_size, what, read, error)) return false;
    bytes.data = std::move(read.bytes);
    bytes.size = read.used;
    return true;
}

bool read_regular_file(const std::string& path, size_t max_size, const char* what, std::vector<uint8_t>& bytes,
                       std::string& error) {
    std::string read;
    if (!read_regular_file(path, max_size, what, read, error)) return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

FilePieces::FilePieces(const std::string& path, size_t max_size, size_t piece) : max_size_(max_size), piece_(piece) {
    struct stat info;
    // As read_into: the type is known before the file is opened.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) size_ = static_cast<size_t>(info.st_size);
}

namespace {

// The last buffer of pieces, kept for the thread's next file: made afresh for
// each, it is pages the kernel must find and clear at every read.
struct KeptBuffer {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};
thread_local KeptBuffer t_kept;

}  // namespace

FilePieces::~FilePieces() {
    if (fd_ >= 0) ::close(fd_);
    if (buffer_ && piece_ >= t_kept.size) {
        t_kept.bytes = std::move(buffer_);
        t_kept.size = piece_;
    }
}

bool FilePieces::next(size_t keep, std::string_view& held, bool& at_end) {
    if (fd_ < 0 || keep > held_ || keep >= piece_) return false;
    if (!buffer_ && t_kept.bytes && t_kept.size >= piece_) buffer_ = std::move(t_kept.bytes);
    if (!buffer_) buffer_.reset(new char[piece_]);
    if (keep) std::memmove(buffer_.get(), buffer_.get() + held_ - keep, keep);
    held_ = keep;
    at_end = false;
    while (held_ < piece_ && !at_end && read_ <= max_size_) {
        const ssize_t n = ::read(fd_, buffer_.get() + held_, piece_ - held_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        at_end = n == 0;
        held_ += static_cast<size_t>(n);
        read_ += static_cast<size_t>(n);
    }
    held = std::string_view(buffer_.get(), held_);
    return read_ <= max_size_;
}
