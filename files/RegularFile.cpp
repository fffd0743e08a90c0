#include "files/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/Descriptor.hpp"

namespace quelm::files {

namespace {

std::string describe(int error) { return std::generic_category().message(error); }

} // namespace

quelm::ApplicationError readError(const std::string& path, const std::string& reason) {
    return quelm::ApplicationError("Can not read the file '" + path + "': " + reason + ".", 1);
}

int openRegularFile(const std::string& path, FileText& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            file.missing = true;
        else
            file.failure = describe(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        file.failure = describe(errno);
    else if (S_ISREG(status.st_mode))
        return fd;
    else
        file.failure = S_ISDIR(status.st_mode) ? describe(EISDIR) : "not a regular file";
    ::close(fd);
    return -1;
}

FileText readRegularFile(const std::string& path, std::size_t limit) {
    FileText file;
    Descriptor fd(openRegularFile(path, file));
    if (fd.get() < 0) return file;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.failure = describe(errno);
            break;
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > limit - file.text.size()) {
            file.failure = "larger than " + std::to_string(limit) + " bytes";
            break;
        }
        file.text.append(buffer, static_cast<std::size_t>(n));
    }
    if (!file.failure.empty()) file.text.clear();
    return file;
}

} // namespace quelm::files
