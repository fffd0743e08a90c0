#include "files/RegularFile.hpp"

#include <cstring>

namespace quelm::files {

std::string cannotRead(const std::string& path, const std::string& reason) {
    return "Can not read the file '" + path + "': " + reason + ".";
}

FileError readError(const std::string& path, const std::string& reason) {
    return FileError(cannotRead(path, reason), reason);
}

RegularFile openRegularFile(const std::string& path, bool followLink, int access) {
    RegularFile file;
    const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    file.fd.reset(::open(path.c_str(), flags));
    if (!file.opened()) {
        file.error = errno;
        file.failure = file.error == ELOOP && !followLink ? "it is a symbolic link" : std::strerror(file.error);
        return file;
    }
    if (::fstat(file.fd.get(), &file.status) != 0) {
        file.error = errno;
        file.failure = std::strerror(file.error);
    } else if (!S_ISREG(file.status.st_mode)) {
        file.failure = S_ISDIR(file.status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    }
    if (!file.failure.empty()) file.fd.reset(-1);
    return file;
}

} // namespace quelm::files
