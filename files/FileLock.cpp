#include "files/FileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <boost/format.hpp>

#include "error/ApplicationError.hpp"
#include "files/RootWay.hpp"
#include "files/SignalCleanup.hpp"

namespace quelm::files {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw quelm::ApplicationError((boost::format("Can not lock the file '%1%': %2%.") % path % reason).str(), 1);
}

[[noreturn]] void fail(const std::string& path, int error) { fail(path, std::strerror(error)); }

/// 64-bit FNV-1a: a stable name for any path.
std::uint64_t hash(const std::string& text, std::uint64_t h = 14695981039346656037ull) {
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

/// Makes the lock directory where it is missing (root's, mode 0700). Only
/// root may control the way to it, the directory itself included, or
/// another user could add, swap or remove its locks: the file is refused
/// (RefusedWay) otherwise, and nothing is made where the way to /run is not
/// root's.
void makeLockDir(const std::string& path) {
    const std::string dir = FileLock::kLockDir;
    const auto require = [&path](const std::string& file, Rule rule) {
        const RootWay way = traceRootWay(file, rule, Links::Follow);
        if (way.way)
            throw RefusedWay((boost::format("Can not lock the file '%1%': %2%.") % path % refusal(way)).str(),
                             refusal(way));
    };
    require(dir, Rule::File);
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        const mode_t mode = slash == std::string::npos ? 0700 : 0755;
        if (::mkdir(part.c_str(), mode) == 0)
            ::chmod(part.c_str(), mode); // whatever the umask
        else if (errno != EEXIST)
            fail(path, errno);
        if (slash == std::string::npos) break;
    }
    // Lock files come and go there.
    require(dir, Rule::Directory);
}

} // namespace

std::string FileLock::lockPath(const std::string& path) {
    char name[64];
    // The file by its identity, so that every name of it (hard links
    // included) leads to one lock.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        std::snprintf(name, sizeof name, "/inode-%" PRIuMAX "-%" PRIuMAX ".lock",
                      static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino));
        return kLockDir + std::string(name);
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file still to be made by its directory's identity and its name, so
    // that links and bind mounts on the way to it do not give it two locks.
    const std::uint64_t key = ::stat(dir.c_str(), &st) == 0
                                  ? hash(base, hash(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/"))
                                  : hash(path);
    std::string readable;
    for (const char c : base.substr(0, 64))
        readable += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
    std::snprintf(name, sizeof name, "-%016" PRIx64 ".lock", key);
    return std::string(kLockDir) + "/" + readable + name;
}

FileLock::FileLock(const std::string& path) {
    makeLockDir(path);
    for (name_ = lockPath(path);;) {
        {
            // Registered before any signal can come, so that one that ends
            // the run while it waits or holds leaves no lock file it made.
            const SignalBlock block;
            fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0) fail(path, errno);
            registerLockCleanup(name_, fd_, this);
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            unregisterCleanup(this);
            ::close(fd_);
            fail(path, error);
        }
        // The run before may have removed the file we waited on; then the
        // lock is the file now under that name.
        struct stat held {
        }, named{};
        const bool ours = ::fstat(fd_, &held) == 0 && ::lstat(name_.c_str(), &named) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        // And it may have made or replaced the file meanwhile: only the lock
        // of what the path names now keeps others from writing it.
        const std::string now = lockPath(path);
        if (ours && now == name_) break;
        if (ours) ::unlink(name_.c_str());
        unregisterCleanup(this);
        ::close(fd_);
        name_ = now;
    }
}

FileLock::~FileLock() {
    // Removed while still held, so that no one locks a file about to go, and
    // forgotten after: a signal in between finds the name gone or another's.
    ::unlink(name_.c_str());
    unregisterCleanup(this);
    ::close(fd_);
}

} // namespace quelm::files
