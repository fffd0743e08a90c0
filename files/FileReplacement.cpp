#include "files/FileReplacement.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <boost/format.hpp>

#include "app/ApplicationError.hpp"
#include "files/RootWay.hpp"
#include "files/SignalCleanup.hpp"

namespace quelm::files {

namespace {

const char* const kCreateTemp = "Can not create temporary file for '%1%'.";
const char* const kOwner = "Can't change owner for the file '%1%'.";
const char* const kPermissions = "Can't change permissions for the file '%1%'.";
const char* const kRead = "Can not read the file '%1%': %2%.";
const char* const kWriteTemp = "Can not write the temporary file for '%1%': %2%.";
const char* const kWrite = "Can not write the file '%1%': %2%.";
const char* const kKept = "Can not write the file '%1%': %2%; its old content is kept in '%3%'.";

/// The error that every write into a file rewritten in place meets, for tests.
int writeFault = 0;

[[noreturn]] void fail(const char* format, const std::string& path) {
    throw quelm::ApplicationError((boost::format(format) % path).str(), 1);
}

[[noreturn]] void fail(const char* format, const std::string& path, const std::string& reason) {
    throw quelm::ApplicationError((boost::format(format) % path % reason).str(), 1);
}

[[noreturn]] void fail(const char* format, const std::string& path, int error) {
    fail(format, path, std::strerror(error));
}

/// What a copy did: the bytes copied, and how it failed, if it did: its
/// error, and whether reading (not writing) failed.
struct Copied {
    off_t bytes = 0;
    int error = 0;
    bool reading = false;
};

/// Copies `length` bytes of `from` (all up to its end when negative),
/// starting at `offset`, to `to` at `*at`, or at its own position when `at`
/// is null. The kernel copies where it can.
Copied copyBytes(int from, off_t offset, off_t length, int to, off_t* at) {
    Copied result;
    const auto failed = [&](int error, bool reading) {
        result.error = error;
        result.reading = reading;
        return result;
    };
    const bool toEnd = length < 0;
    bool kernel = true;
    char buffer[1 << 16];
    while (toEnd || result.bytes < length) {
        const off_t want = toEnd ? off_t{1} << 30 : std::min<off_t>(length - result.bytes, off_t{1} << 30);
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(from, &offset, to, at, static_cast<std::size_t>(want), 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Not between these files: copy through a buffer instead.
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
                    kernel = false;
                    continue;
                }
                return failed(errno, false);
            }
        } else {
            n = ::pread(from, buffer, std::min(static_cast<std::size_t>(want), sizeof buffer), offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failed(errno, true);
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = at ? ::pwrite(to, buffer + done, static_cast<std::size_t>(n - done), *at)
                                     : ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return failed(errno, false);
                done += w;
                if (at) *at += w;
            }
            offset += n;
        }
        if (n == 0) {
            if (toEnd) break;
            return failed(EIO, true); // the file ended early: it changed meanwhile
        }
        result.bytes += n;
    }
    return result;
}

/// Makes a rename durable; a failure here changes nothing that can be undone.
void syncDirectory(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

std::string followRootLinks(const std::string& path) {
    const RootWay way = traceRootWay(path);
    if (way.links == 0) return path;
    if (way.way)
        throw RefusedLink((boost::format(kWrite) % path %
                           ("a link on its way is not followed, as '" + way.way.entry.string() + "' " + way.way.why))
                              .str());
    if (way.error == ELOOP) fail(kWrite, path, ELOOP);
    // Any other failure to read the way is met again, and reported, when the
    // file is read or written.
    return way.file.string();
}

void failWritesInPlace(int error) { writeFault = error; }

FileReplacement::FileReplacement(const std::string& path, Links links)
    : path_(path), links_(links), target_(links == Links::Follow ? followRootLinks(path) : path), lock_(target_),
      temp_(emptyFileHandle()), out_(-1) {}

std::optional<struct stat> FileReplacement::existing() const {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(kWrite, path_, errno);
    }
    if (S_ISREG(st.st_mode)) return st;
    if (S_ISLNK(st.st_mode) && links_ == Links::Replace) return std::nullopt;
    if (S_ISDIR(st.st_mode)) fail(kWrite, path_, EISDIR);
    fail(kWrite, path_, "not a regular file");
}

int FileReplacement::descriptor() {
    if (out_.get() >= 0) return out_.get();
    temp_ = makeTempFile(target_);
    if (!temp_) fail(kCreateTemp, path_);
    out_.reset(::open(temp_->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (out_.get() < 0) fail(kCreateTemp, path_);
    return out_.get();
}

const std::string& FileReplacement::temporaryPath() {
    descriptor();
    return *temp_;
}

void FileReplacement::write(const char* data, std::size_t size) {
    const int fd = descriptor();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(kWriteTemp, path_, errno);
        done += static_cast<std::size_t>(n);
    }
}

off_t FileReplacement::copy(int fd, off_t offset, off_t length, const std::string& source) {
    const int to = descriptor();
    const Copied c = copyBytes(fd, offset, length, to, nullptr);
    if (c.error) c.reading ? fail(kRead, source, c.error) : fail(kWriteTemp, path_, c.error);
    return c.bytes;
}

void FileReplacement::copyFile(const std::string& source) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) fail(kRead, source, errno);
    if (!S_ISREG(st.st_mode)) fail(kRead, source, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    copy(in.get(), 0, -1, source);
}

void FileReplacement::commit(const FileMode& mode) {
    const int fd = descriptor();
    // The owner goes first: changing it clears the set-id bits.
    if (::fchown(fd, mode.owner, mode.group) != 0) fail(kOwner, path_);
    if (::fchmod(fd, mode.bits) != 0) fail(kPermissions, *temp_);
    if (::fsync(fd) != 0) fail(kWriteTemp, path_, errno);
    // A program that wrote the file by name must not have put another there.
    struct stat written {
    }, named{};
    if (::fstat(fd, &written) != 0 || ::lstat(temp_->c_str(), &named) != 0 || written.st_dev != named.st_dev ||
        written.st_ino != named.st_ino)
        fail(kWriteTemp, path_, "the temporary file was replaced");
    if (!out_.close()) fail(kWriteTemp, path_, errno);

    const std::optional<struct stat> old = existing();
    if (old && old->st_nlink > 1) return rewriteInPlace(mode);
    if (::rename(temp_->c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (old && (error == EBUSY || error == EXDEV)) return rewriteInPlace(mode);
        fail(kWrite, path_, error);
    }
    keepTempFile(temp_);
    syncDirectory(target_);
}

void FileReplacement::rewriteInPlace(const FileMode& mode) {
    // Until the file is whole again the copy of its old content must stay,
    // so SIGINT, SIGTERM and SIGHUP wait. A SIGKILL does not (see commit).
    const SignalBlock block;
    Descriptor fd(::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat old {};
    if (fd.get() < 0 || ::fstat(fd.get(), &old) != 0) fail(kWrite, path_, errno);
    if (!S_ISREG(old.st_mode)) fail(kWrite, path_, "not a regular file");

    TempFilePtr saved = makeTempFile(target_);
    if (!saved) fail(kCreateTemp, path_);
    Descriptor backup(::open(saved->c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (backup.get() < 0) fail(kCreateTemp, path_);
    off_t at = 0;
    const Copied kept = copyBytes(fd.get(), 0, old.st_size, backup.get(), &at);
    if (kept.error) kept.reading ? fail(kRead, path_, kept.error) : fail(kWriteTemp, path_, kept.error);
    if (::fsync(backup.get()) != 0) fail(kWriteTemp, path_, errno);

    Descriptor fresh(::open(temp_->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat next {};
    if (fresh.get() < 0 || ::fstat(fresh.get(), &next) != 0) fail(kWriteTemp, path_, errno);

    // Room is reserved first, so that a full disk fails before the file is touched.
    if (next.st_size > old.st_size && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, next.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        fail(kWrite, path_, errno);
    int error = 0;
    const bool owned = old.st_uid == mode.owner && old.st_gid == mode.group;
    if (!owned && ::fchown(fd.get(), mode.owner, mode.group) != 0) fail(kOwner, path_);
    if ((old.st_mode & 07777) != mode.bits && ::fchmod(fd.get(), mode.bits) != 0) error = errno;
    at = 0;
    if (!error) error = writeFault ? writeFault : copyBytes(fresh.get(), 0, next.st_size, fd.get(), &at).error;
    if (!error && ::ftruncate(fd.get(), next.st_size) != 0) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (error) {
        at = 0;
        if (writeFault || copyBytes(backup.get(), 0, old.st_size, fd.get(), &at).error ||
            ::ftruncate(fd.get(), old.st_size) != 0) {
            // The file is torn: the copy of its old content is all there is.
            const std::string kept = *saved;
            keepTempFile(saved);
            throw quelm::ApplicationError((boost::format(kKept) % path_ % std::strerror(error) % kept).str(), 1);
        }
        if (!owned) (void)::fchown(fd.get(), old.st_uid, old.st_gid);
        (void)::fchmod(fd.get(), old.st_mode & 07777);
        ::fsync(fd.get());
        fail(kWrite, path_, error);
    }
    if (!fd.close()) fail(kWrite, path_, errno);
}

void replaceFile(const std::string& source, const std::string& destination, const FileMode& mode, Links links) {
    FileReplacement out(destination, links);
    out.existing(); // nothing is copied over what cannot be replaced
    out.copyFile(source);
    out.commit(mode);
}

} // namespace quelm::files
