#include "files/FileReplacement.hpp"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <boost/format.hpp>

#include "error/ApplicationError.hpp"
#include "files/Acl.hpp"
#include "files/CopyBytes.hpp"
#include "files/RootFile.hpp"
#include "files/SignalCleanup.hpp"

namespace quelm::files {

namespace {

const char* const kCreateTemp = "Can not create temporary file for '%1%': %2%.";
const char* const kOwner = "Can't change owner for the file '%1%': %2%.";
const char* const kPermissions = "Can't change permissions for the file '%1%': %2%.";
const char* const kWriteTemp = "Can not write the temporary file for '%1%': %2%.";
const char* const kKept = "Can not write the file '%1%': %2%; its old content is kept in '%3%'.";

/// "Can not read the file" or "Can not write the file", as `use` says.
[[noreturn]] void failTo(Use use, const std::string& path, const std::string& reason) {
    throw FileError(detail::cannot(use, path, reason), reason);
}
[[noreturn]] void failTo(Use use, const std::string& path, int error) { failTo(use, path, std::strerror(error)); }

/// Why the file found at a path already walked cannot be used.
std::string whyNot(const RegularFile& file) {
    return file.error == ELOOP ? "a symbolic link took its place" : file.failure;
}

[[noreturn]] void fail(const char* format, const std::string& path, const std::string& reason) {
    throw quelm::ApplicationError((boost::format(format) % path % reason).str(), 1);
}

[[noreturn]] void fail(const char* format, const std::string& path, int error) {
    fail(format, path, std::strerror(error));
}

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw RefusedFile(detail::cannot(Use::Write, path, reason), reason);
}

/// The access ACL of the file open as `fd`; null where the file system keeps
/// none, and on failure, with errno set.
detail::AclPtr accessAcl(int fd) { return detail::ownAcl(::acl_get_fd(fd)); }

/// The ACL that only the bits of `mode` grant, for the file at `path`.
detail::AclPtr modeAcl(mode_t mode, const std::string& path) {
    detail::AclPtr acl = detail::ownAcl(::acl_from_mode(mode));
    if (!acl) fail(kPermissions, path, errno);
    return acl;
}

/// Puts `acl`, if any, on the file open as `fd`: 0 or why not. A file
/// system without ACLs has nothing to put it on: the bits say all there.
int setAcl(int fd, const detail::AclPtr& acl) {
    return !acl || ::acl_set_fd(fd, acl.get()) == 0 || errno == ENOTSUP ? 0 : errno;
}

/// Whether a named user or group of `acl` may read the file, other than
/// the owner and group that `mode` lets read; one that cannot be read
/// counts as one.
bool namedReaders(const detail::AclPtr& acl, const FileMode& mode) {
    std::vector<detail::NamedEntry> named;
    if (!acl) return false;
    if (!detail::namedEntries(acl.get(), named)) return true;
    return std::any_of(named.begin(), named.end(), [&mode](const detail::NamedEntry& e) {
        const bool stays = e.user ? e.id == mode.owner && (mode.bits & S_IRUSR) != 0
                                  : e.id == mode.group && (mode.bits & S_IRGRP) != 0;
        return e.read && !stays;
    });
}

/// Makes a rename durable; a failure here changes nothing that can be undone.
void syncDirectory(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, Links links)
    : path_(path), links_(links), target_(detail::requireRootWay(path, links)), lock_(target_),
      temp_(emptyFileHandle()), out_(-1), in_(-1) {}

const struct stat* FileReplacement::existing(Use use) {
    if (opened_) return in_.get() >= 0 ? &old_ : nullptr;
    // Its links were followed already, where root controls them: a link
    // there now was put there since, and is not followed.
    RegularFile file = openRegularFile(target_, false);
    const bool link = file.error == ELOOP;
    if (file.missing() || file.error == ENOTDIR || (link && links_ == Links::Replace)) {
        opened_ = true;
        return nullptr;
    }
    if (!file.opened()) failTo(use, path_, whyNot(file));
    old_ = file.status;
    in_ = std::move(file.fd);
    opened_ = true;
    return &old_;
}

int FileReplacement::output() {
    if (out_.get() >= 0) return out_.get();
    temp_ = makeTempFile(target_, out_);
    if (!temp_) fail(kCreateTemp, path_, errno);
    return out_.get();
}

void FileReplacement::write(const char* data, std::size_t size) {
    const int fd = output();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(kWriteTemp, path_, errno);
        done += static_cast<std::size_t>(n);
    }
}

off_t FileReplacement::copy(int fd, off_t offset, off_t length, const std::string& source) {
    const int to = output();
    const detail::Copied c = detail::copyBytes(fd, offset, length, to, nullptr);
    if (c.error) c.reading ? failTo(Use::Read, source, c.error) : fail(kWriteTemp, path_, c.error);
    return c.bytes;
}

struct stat FileReplacement::copyFile(const std::string& source) {
    const RegularFile in = openRootFile(source, Links::Follow);
    if (!in.opened()) failTo(Use::Read, source, in.failure);
    copy(in.fd.get(), 0, -1, source);
    return in.status;
}

void FileReplacement::commit(const FileMode& mode) {
    const int fd = output();
    const struct stat* old = existing();
    // The owner goes first: changing it clears the set-id bits.
    if (::fchown(fd, mode.owner, mode.group) != 0) fail(kOwner, path_, errno);
    // The ACL before the bits, which then set its mask: the group bits never
    // stand in for the owning group's own entry. A new file made in a
    // directory with a default ACL has that ACL's named entries, which a
    // private one must not keep.
    detail::AclPtr acl = detail::ownAcl(nullptr);
    if (mode.acl == Acl::ModeOnly) {
        acl = modeAcl(mode.bits, *temp_);
    } else if (old) {
        acl = accessAcl(in_.get());
        if (!acl && errno != ENOTSUP) failTo(Use::Read, path_, errno);
    }
    if (const int error = setAcl(fd, acl)) fail(kPermissions, *temp_, error);
    if (::fchmod(fd, mode.bits) != 0) fail(kPermissions, *temp_, errno);
    // Reports any write that failed; the descriptor stays open for a
    // rewrite in place, which reads the new content through it.
    if (::fsync(fd) != 0) fail(kWriteTemp, path_, errno);

    if (old && old->st_nlink > 1) return rewriteInPlace(mode);
    if (::rename(temp_->c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (old && (error == EBUSY || error == EXDEV)) return rewriteInPlace(mode);
        failTo(Use::Write, path_, error);
    }
    keepTempFile(temp_);
    syncDirectory(target_);
}

void FileReplacement::rewriteInPlace(const FileMode& mode) {
    // Until the file is whole again the copy of its old content must stay,
    // so SIGINT, SIGTERM and SIGHUP wait. A SIGKILL does not (see commit).
    const SignalBlock block;
    RegularFile file = openRegularFile(target_, false, O_RDWR);
    if (!file.opened()) failTo(Use::Write, path_, whyNot(file));
    const struct stat old = file.status;
    // Only the file that was read is rewritten.
    if (old.st_dev != old_.st_dev || old.st_ino != old_.st_ino) failTo(Use::Write, path_, "it was replaced meanwhile");
    Descriptor& fd = file.fd;
    // Its other names would change hands with it, and whoever owns it now
    // may hold it open, and would read and write root's file through that
    // descriptor.
    if (old.st_uid != mode.owner || old.st_gid != mode.group)
        refuse(path_, old.st_nlink > 1 ? "it has other hard links and would change owner"
                                       : "it can only be rewritten in place and would change owner");
    // Whoever may read it now may have it open already, and would read the
    // new content through that descriptor whatever its new mode says: a
    // private key must never reach them so. Named users and groups of its
    // ACL stay, unless only the bits are to grant anything.
    const detail::AclPtr oldAcl = accessAcl(fd.get());
    if (!oldAcl && errno != ENOTSUP) failTo(Use::Read, path_, errno);
    const bool othersShutOut = (old.st_mode & S_IROTH) != 0 && (mode.bits & S_IROTH) == 0;
    const bool groupShutOut = (old.st_mode & S_IRGRP) != 0 && (mode.bits & S_IRGRP) == 0;
    if (othersShutOut || groupShutOut)
        refuse(path_, "it is shared with other names and readable by group or others, who would read its new "
                      "content");
    if (mode.acl == Acl::ModeOnly && namedReaders(oldAcl, mode))
        refuse(path_, "it is shared with other names and readable through its ACL by other users or groups, who "
                      "would read its new content");

    Descriptor backup(-1);
    TempFilePtr saved = makeTempFile(target_, backup);
    if (!saved) fail(kCreateTemp, path_, errno);
    off_t at = 0;
    const detail::Copied kept = detail::copyBytes(fd.get(), 0, old.st_size, backup.get(), &at);
    if (kept.error) kept.reading ? failTo(Use::Read, path_, kept.error) : fail(kWriteTemp, path_, kept.error);
    if (::fsync(backup.get()) != 0) fail(kWriteTemp, path_, errno);

    struct stat next {};
    if (::fstat(out_.get(), &next) != 0) fail(kWriteTemp, path_, errno);

    // Room is reserved first, so that a full disk fails before the file is touched.
    if (next.st_size > old.st_size && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, next.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        failTo(Use::Write, path_, errno);
    int error = mode.acl == Acl::ModeOnly ? setAcl(fd.get(), modeAcl(mode.bits, path_)) : 0;
    if (!error && (old.st_mode & 07777) != mode.bits && ::fchmod(fd.get(), mode.bits) != 0) error = errno;
    if (!error) error = detail::writeInPlace(out_.get(), next.st_size, fd.get());
    if (!error && ::ftruncate(fd.get(), next.st_size) != 0) error = errno;
    if (!error && ::fsync(fd.get()) != 0) error = errno;
    if (error) {
        if (detail::writeInPlace(backup.get(), old.st_size, fd.get()) != 0 || ::ftruncate(fd.get(), old.st_size) != 0) {
            // The file is torn: the copy of its old content is all there is.
            const std::string keptPath = *saved;
            keepTempFile(saved);
            throw quelm::ApplicationError((boost::format(kKept) % path_ % std::strerror(error) % keptPath).str(), 1);
        }
        (void)setAcl(fd.get(), oldAcl);
        (void)::fchmod(fd.get(), old.st_mode & 07777);
        ::fsync(fd.get());
        failTo(Use::Write, path_, error);
    }
    if (!fd.close()) failTo(Use::Write, path_, errno);
}

void replaceFile(const std::string& source, const std::string& destination, const FileMode& mode, Links links) {
    FileReplacement out(destination, links);
    out.existing(); // nothing is copied over what cannot be replaced
    out.copyFile(source);
    out.commit(mode);
}

} // namespace quelm::files
