#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "error/ApplicationError.hpp"
#include "files/Descriptor.hpp"

namespace quelm::files {

/// An error about one file that also says, apart from the file's name, why.
/// Exit code 1.
class FileError : public quelm::ApplicationError {
public:
    FileError(const std::string& message, std::string reason)
        : quelm::ApplicationError(message, 1), reason_(std::move(reason)) {}

    /// Why, without the file's name.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

/// "Can not read the file '<path>': <reason>.": how every file that could
/// not be read is reported.
std::string cannotRead(const std::string& path, const std::string& reason);

/// That message as an error.
FileError readError(const std::string& path, const std::string& reason);

/// Why a file of type `mode` (st_mode) cannot be used where a regular file
/// must stand: "Is a directory" or "not a regular file".
std::string notRegular(mode_t mode);

/// A regular file opened, or why it was not.
struct RegularFile {
    Descriptor fd{-1};
    struct stat status {};
    /// The errno value of a failed open or fstat; 0 when opened, or when
    /// something other than a regular file stands there.
    int error = 0;
    /// Why it cannot be used; empty when it was opened.
    std::string failure;

    bool opened() const { return fd.get() >= 0; }
    /// Nothing stands at the path.
    bool missing() const { return error == ENOENT; }
};

/// The one way a file is opened: its type is known before it is opened, so
/// that nothing but a regular file is ever opened (a FIFO is not waited on,
/// a device's driver never sees an open, a terminal never becomes the
/// controlling one). The name is opened with O_PATH, which opens nothing of
/// the file itself, and judged by fstat; anything but a regular file is
/// refused ("Is a directory", "not a regular file"). That very inode is then
/// opened through /proc/self/fd, closed on exec and without waiting (on a
/// lease). Without /proc it is opened by its name again, as before that
/// judgement: without waiting, never as a controlling terminal, and judged
/// again by fstat, so a FIFO or device put there in between is opened but
/// never read. A symbolic link at `path` is followed only when `followLink`
/// says so, and refused otherwise ("it is a symbolic link", ELOOP). `access`
/// is O_RDONLY or O_RDWR.
RegularFile openRegularFile(const std::string& path, bool followLink, int access = O_RDONLY);

/// The same for `name` in the directory open as `dir` (O_PATH will do), or
/// relative to the working directory with AT_FDCWD.
RegularFile openRegularFileAt(int dir, const std::string& name, bool followLink, int access = O_RDONLY);

} // namespace quelm::files
