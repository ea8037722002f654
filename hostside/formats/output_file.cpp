#include "hostside/formats/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "hostside/formats/input_file.h"
#include "hostside/formats/message_text.h"
#include "hostside/formats/write_all.h"

namespace {

std::function<bool(SaveStep)>& step_hook() {
    static std::function<bool(SaveStep)> hook;
    return hook;
}

bool g_unnamed_allowed = true;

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

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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
            error = message_text(_("%1: cannot read the symlink: %2"), {path, std::strerror(errno)});
            return false;
        }
        link.resize(static_cast<size_t>(n));
        path = link.front() == '/' ? link : folder_of(path) + "/" + link;
    }
    error = message_text(_("%1: too many levels of symlinks"), {path});
    return false;
}

// The pieces in turn; the test hook's "half written" comes in the middle of
// the first.
bool write_contents(int fd, const NextPiece& next) {
    std::string_view piece = next();
    const size_t half = piece.size() / 2;
    if (!write_all(fd, piece.data(), half) || !step_allowed(SaveStep::half_written)) return false;
    for (piece.remove_prefix(half); !piece.empty(); piece = next())
        if (!write_all(fd, piece.data(), piece.size())) return false;
    return true;
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Our temporaries of a target: "." NAME "." and six letters or digits, the
// name shortened so that the whole stays within NAME_MAX.
constexpr size_t kRandomLetters = 6;
std::string temporary_prefix(const std::string& name) {
    const size_t room = NAME_MAX - 2 - kRandomLetters;
    return "." + name.substr(0, room) + ".";
}

bool is_temporary_of(const std::string& entry, const std::string& prefix) {
    if (entry.size() != prefix.size() + kRandomLetters || entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

std::string random_letters() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(std::rand());
    std::string out;
    for (unsigned char c : random) out += kLetters[c % (sizeof kLetters - 1)];
    return out;
}

// Removes temporaries of the target that no running save holds: a save
// locks its temporary from the start, so an unlocked one is a killed save's.
void remove_stale_temporaries(int folder_fd, const std::string& prefix) {
    const int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* listing = ::fdopendir(list_fd);
    if (!listing) {
        ::close(list_fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!is_temporary_of(name, prefix)) continue;
        const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder_fd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// The file the new contents go into, locked: unnamed where the file system
// allows, else under a fresh temporary name (`named` set to it).
int create_temporary(int folder_fd, const std::string& prefix, mode_t mode, std::string& named) {
    named.clear();
    // An unnamed file is linked in through /proc; without it, only with a
    // privilege a user rarely has, so a named temporary it is.
    static const bool linkable = ::access("/proc/self/fd", F_OK) == 0;
    const bool unnamed = g_unnamed_allowed && linkable;
    int fd = unnamed ? ::openat(folder_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    const bool unsupported = !unnamed || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    // Only named temporaries outlive a kill (an unnamed file's name lasts
    // from its link to the rename right after): their saves clean up.
    if (fd < 0 && unsupported) remove_stale_temporaries(folder_fd, prefix);
    for (int attempt = 0; fd < 0 && unsupported && attempt < 100; ++attempt) {
        named = prefix + random_letters();
        fd = ::openat(folder_fd, named.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        named.clear();
        return -1;
    }
    (void)::flock(fd, LOCK_EX);
    return fd;
}

// Gives the unnamed file `fd` the name `name` in the folder.
bool link_unnamed(int fd, int folder_fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    return ::linkat(fd, "", folder_fd, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Moves the new contents into place under `name`: a named temporary is
// renamed over it; an unnamed file is linked under a temporary name first
// (a target that exists cannot be replaced by a link).
bool put_in_place(int fd, int folder_fd, const std::string& prefix, std::string& named, const std::string& name) {
    if (named.empty()) {
        for (int attempt = 0; named.empty() && attempt < 100; ++attempt) {
            named = prefix + random_letters();
            if (link_unnamed(fd, folder_fd, named)) break;
            const bool taken = errno == EEXIST;
            named.clear();
            if (!taken) return false;
        }
        if (named.empty()) return false;
    }
    return ::renameat(folder_fd, named.c_str(), folder_fd, name.c_str()) == 0;
}

bool is_read_only(const struct stat& info) {
    if (info.st_uid == ::geteuid()) return !(info.st_mode & S_IWUSR);
    return !(info.st_mode & 0222);
}

}  // namespace

void set_save_step_hook(std::function<bool(SaveStep)> hook) { step_hook() = std::move(hook); }
void set_unnamed_temporaries(bool allowed) { g_unnamed_allowed = allowed; }

bool write_file_atomic(const std::string& path, std::string_view data, std::string& error) {
    bool given = false;
    return write_file_atomic(
        path, [&] { return std::exchange(given, true) ? std::string_view() : data; }, error);
}

bool write_file_atomic(const std::string& path, const NextPiece& next, std::string& error) {
    std::string target;
    if (!resolve_links(path, target, error)) return false;
    const std::string folder = folder_of(target);
    const std::string name = name_of(target);
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) {
        error = message_text(_("%1: cannot create a temporary file in %2: %3"), {path, folder, std::strerror(errno)});
        return false;
    }
    struct stat info;
    const bool replacing = ::fstatat(folder_fd, name.c_str(), &info, 0) == 0;
    if (replacing && !S_ISREG(info.st_mode)) {
        ::close(folder_fd);
        error = message_text(_("%1: is %2, not a regular file: nothing written"), {path, file_kind(info.st_mode)});
        return false;
    }
    if (replacing && is_read_only(info)) {
        ::close(folder_fd);
        error = message_text(_("%1: is read-only: nothing written"), {path});
        return false;
    }
    const std::string prefix = temporary_prefix(name);
    const mode_t mode = replacing ? info.st_mode & 07777 : new_file_mode();
    std::string named;
    const int fd = step_allowed(SaveStep::temporary_created) ? create_temporary(folder_fd, prefix, 0600, named) : -1;
    if (fd < 0) {
        error = message_text(_("%1: cannot create a temporary file in %2: %3"), {path, folder, std::strerror(errno)});
        ::close(folder_fd);
        return false;
    }
    std::string failure;
    auto fail = [&](const char* what) {
        failure = message_text(wxGetTranslation(what)) + ": " + std::strerror(errno);
        return false;
    };
    // The owner too where that is allowed (only root may give a file away).
    if (replacing) (void)!::fchown(fd, info.st_uid, info.st_gid);
    bool ok = (::fchmod(fd, mode) == 0 || fail(wxTRANSLATE("cannot set the permissions"))) &&
              ((write_contents(fd, next) && step_allowed(SaveStep::written)) || fail(wxTRANSLATE("cannot write"))) &&
              ((::fsync(fd) == 0 && step_allowed(SaveStep::synced)) || fail(wxTRANSLATE("cannot flush it to the disk"))) &&
              ((step_allowed(SaveStep::renamed) && put_in_place(fd, folder_fd, prefix, named, name)) ||
               fail(wxTRANSLATE("cannot replace the file")));
    // Closing drops the lock: only once the temporary name is gone.
    if (!ok && !named.empty()) ::unlinkat(folder_fd, named.c_str(), 0);
    if (::close(fd) != 0 && ok) ok = fail(wxTRANSLATE("cannot write"));
    if (!ok) {
        ::close(folder_fd);
        error = message_text(_("%1: %2 (nothing was replaced)"), {path, failure});
        return false;
    }
    // The new file is in place; only its lasting through a power cut is open.
    const bool lasting = step_allowed(SaveStep::folder_synced) && ::fsync(folder_fd) == 0;
    const int sync_errno = errno;
    ::close(folder_fd);
    if (!lasting) {
        error = message_text(_("%1: written, but the folder could not be flushed to the disk: %2"),
                             {path, std::strerror(sync_errno)});
        return false;
    }
    return true;
}
