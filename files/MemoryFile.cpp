#include "files/MemoryFile.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quelm::files {

namespace {

[[noreturn]] void throwSystemError(const char* what) { throw std::system_error(errno, std::system_category(), what); }

} // namespace

MemoryFile memoryFile(const std::string& bytes) {
    const int fd = ::memfd_create("gavrel", MFD_CLOEXEC);
    if (fd < 0) throwSystemError("memfd_create");
    MemoryFile file(::fdopen(fd, "w+"), std::fclose);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
        throwSystemError("fdopen");
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0 ||
        std::fseek(file.get(), 0, SEEK_SET) != 0)
        throwSystemError("memfd write");
    return file;
}

std::string contentOf(FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) throwSystemError("memfd seek");
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    if (std::ferror(file)) throwSystemError("memfd read");
    return content;
}

} // namespace quelm::files
