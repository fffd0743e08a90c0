#include "files/RegularFile.hpp"

#include <cstring>

namespace quelm::files {

namespace {

/// Judges `file` by the status fstat gave for `fd`: anything but a regular
/// file is refused, a symbolic link (reached through O_PATH) as one.
void judge(RegularFile& file, int fd) {
    if (::fstat(fd, &file.status) != 0) {
        file.error = errno;
        file.failure = std::strerror(file.error);
    } else if (S_ISLNK(file.status.st_mode)) {
        file.error = ELOOP;
        file.failure = "it is a symbolic link";
    } else if (!S_ISREG(file.status.st_mode)) {
        file.failure = notRegular(file.status.st_mode);
    }
}

void failed(RegularFile& file, bool followLink) {
    file.error = errno;
    file.failure = file.error == ELOOP && !followLink ? "it is a symbolic link" : std::strerror(file.error);
}

} // namespace

std::string notRegular(mode_t mode) { return S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file"; }

std::string cannotRead(const std::string& path, const std::string& reason) {
    return "Can not read the file '" + path + "': " + reason + ".";
}

FileError readError(const std::string& path, const std::string& reason) {
    return FileError(cannotRead(path, reason), reason);
}

RegularFile openRegularFile(const std::string& path, bool followLink, int access) {
    return openRegularFileAt(AT_FDCWD, path, followLink, access);
}

RegularFile openRegularFileAt(int dir, const std::string& name, bool followLink, int access) {
    RegularFile file;
    const int noFollow = followLink ? 0 : O_NOFOLLOW;
    const Descriptor where(::openat(dir, name.c_str(), O_PATH | O_CLOEXEC | noFollow));
    if (where.get() < 0) {
        failed(file, followLink);
        return file;
    }
    judge(file, where.get());
    if (!file.failure.empty()) return file;
    // The inode judged, whatever stands at the name by now.
    const std::string self = "/proc/self/fd/" + std::to_string(where.get());
    file.fd.reset(::open(self.c_str(), access | O_CLOEXEC | O_NONBLOCK));
    if (!file.opened() && errno == ENOENT) {
        // No /proc: by name, as before the type could be known first.
        file.fd.reset(::openat(dir, name.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow));
        if (file.opened()) judge(file, file.fd.get());
    }
    if (!file.opened()) failed(file, followLink);
    if (!file.failure.empty()) file.fd.reset(-1);
    return file;
}

} // namespace quelm::files
