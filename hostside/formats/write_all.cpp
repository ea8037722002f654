/*
 * Loops over write(), advancing by what each call took, until nothing is left.
 */
#include "hostside/formats/write_all.h"

#include <cerrno>
#include <unistd.h>

bool write_all(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so the caller would read a stale one.
            if (n == 0) errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
