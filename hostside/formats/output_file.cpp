#include "hostside/formats/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostside/formats/input_file.h"

namespace {

std::function<bool(SaveStep)>& step_hook() {
    static std::function<bool(SaveStep)> hook;
    return hook;
}

// Runs the test hook for `step`; a refusal looks like a full disk.
bool step_allowed(SaveStep step) {
    if (!step_hook() || step_hook()(step)) return true;
    errno = ENOSPC;
    return false;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symlinks ends at; the path itself when it is none.
bool resolve_links(std::string path, std::string& target, std::string& error) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), &link[0], link.size());
        if (n < 0) {
            error = path + ": cannot read the symlink: " + std::strerror(errno);
            return false;
        }
        link.resize(static_cast<size_t>(n));
        path = link.front() == '/' ? link : folder_of(path) + "/" + link;
    }
    error = path + ": too many levels of symlinks";
    return false;
}

bool write_span(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, std::string_view data) {
    const size_t half = data.size() / 2;
    return write_span(fd, data.data(), half) && step_allowed(SaveStep::half_written) &&
           write_span(fd, data.data() + half, data.size() - half);
}

bool sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void set_save_step_hook(std::function<bool(SaveStep)> hook) { step_hook() = std::move(hook); }

bool write_file_atomic(const std::string& path, std::string_view data, std::string& error) {
    std::string target;
    if (!resolve_links(path, target, error)) return false;
    struct stat info;
    const bool replacing = ::stat(target.c_str(), &info) == 0;
    if (replacing && !S_ISREG(info.st_mode)) {
        error = path + ": is " + std::string(file_kind(info.st_mode)) + ", not a regular file: nothing written";
        return false;
    }
    const std::string folder = folder_of(target);
    // Hidden, so that what a kill leaves behind does not look like a file of the user's.
    std::string temporary = folder + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
    const int fd = step_allowed(SaveStep::temporary_created) ? ::mkostemp(&temporary[0], O_CLOEXEC) : -1;
    if (fd < 0) {
        error = path + ": cannot create a temporary file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    std::string failure;
    auto fail = [&](const char* what) {
        failure = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    // The owner too where that is allowed (only root may give a file away).
    if (replacing) (void)!::fchown(fd, info.st_uid, info.st_gid);
    const mode_t mode = replacing ? info.st_mode & 07777 : new_file_mode();
    bool ok = (::fchmod(fd, mode) == 0 || fail("cannot set the permissions")) &&
              ((write_all(fd, data) && step_allowed(SaveStep::written)) || fail("cannot write")) &&
              ((::fsync(fd) == 0 && step_allowed(SaveStep::synced)) || fail("cannot flush it to the disk"));
    if (::close(fd) != 0 && ok) ok = fail("cannot write");
    ok = ok && ((step_allowed(SaveStep::renamed) && ::rename(temporary.c_str(), target.c_str()) == 0) ||
                fail("cannot replace the file"));
    if (!ok) {
        ::unlink(temporary.c_str());
        error = path + ": " + failure + " (nothing was replaced)";
        return false;
    }
    // The new file is in place; only its lasting through a power cut is open.
    if (!step_allowed(SaveStep::folder_synced) || !sync_folder(folder)) {
        error = path + ": written, but the folder could not be flushed to the disk: " + std::strerror(errno);
        return false;
    }
    return true;
}
