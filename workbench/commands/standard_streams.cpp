/*
 * Keeps the program's results apart from whatever else writes to descriptors 1 and 2. Closed
 * standard descriptors are first filled with /dev/null, then the constructor duplicates 1 and 2
 * into private buffers and points 1 at standard error. Write failures are kept in the buffer and
 * come out in finish().
 */
#include "workbench/commands/standard_streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <streambuf>
#include <unistd.h>

#include "hostside/formats/write_all.h"

namespace {

// A buffered stream onto a descriptor that remembers its first failure and
// writes nothing after it.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~DescriptorBuffer() override { sync(); }

    int fd() const { return fd_; }
    int failure() const { return failure_; }

protected:
    // Called when the buffer is full: draining makes room, then the waiting character becomes the
    // first of the new content.
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    // The pending range is noted before the buffer is reset. The reset comes even after a failure,
    // so later output is dropped instead of piling up.
    bool drain() {
        const char* at = pbase();
        size_t left = static_cast<size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (failure_) return false;
        if (fd_ < 0) failure_ = EBADF;
        else if (!write_all(fd_, at, left)) failure_ = errno;
        return !failure_;
    }

    int fd_;
    int failure_ = 0;
    char buffer_[8192];
};

// Takes the lowest free number from 3 up, so a duplicate cannot land on a standard descriptor, and
// a program started by exec does not inherit it.
int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// Has to be remembered, since descriptor 1 looks open once /dev/null fills it.
bool g_output_closed = false;

}  // namespace

void StandardStreams::claim_closed_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) g_output_closed = true;
        // The lowest free number is this one: the others below it are open.
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

bool StandardStreams::output_was_closed() { return g_output_closed; }

struct StandardStreams::Impl {
    DescriptorBuffer out_buffer{g_output_closed ? -1 : duplicate(1)};
    DescriptorBuffer err_buffer{duplicate(2)};
    std::ostream out{&out_buffer};
    std::ostream err{&err_buffer};
};

StandardStreams::StandardStreams() : impl_(std::make_unique<Impl>()) {
    impl_->err.setf(std::ios::unitbuf);  // a message goes out before whatever comes next
    // Both duplicates exist by now; redirecting earlier would have sent the results to standard
    // error too.
    if (impl_->err_buffer.fd() >= 0) ::dup2(impl_->err_buffer.fd(), 1);
}

StandardStreams::~StandardStreams() {
    // Buffered results need their descriptor, so the flush comes before the close.
    impl_->out.flush();
    if (impl_->out_buffer.fd() >= 0) ::close(impl_->out_buffer.fd());
    if (impl_->err_buffer.fd() >= 0) ::close(impl_->err_buffer.fd());
}

std::ostream& StandardStreams::out() { return impl_->out; }
std::ostream& StandardStreams::err() { return impl_->err; }
int StandardStreams::err_fd() const { return impl_->err_buffer.fd(); }

bool StandardStreams::finish(std::string& error) {
    impl_->out.flush();
    if (!impl_->out_buffer.failure()) return true;
    error = std::string("cannot write to standard output: ") + std::strerror(impl_->out_buffer.failure());
    return false;
}
