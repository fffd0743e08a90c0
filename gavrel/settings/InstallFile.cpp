#include "gavrel/settings/InstallFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <boost/format.hpp>

#include "app/ApplicationError.hpp"

namespace fs = std::filesystem;

namespace {

/// Closes a descriptor when the copy is left early.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    /// Closes now, reporting the error that a deferred write may surface here.
    int release() {
        const int rc = ::close(fd);
        fd = -1;
        return rc;
    }
};

/// Removes the new file unless it was renamed into place.
struct Unlinker {
    std::string path;
    bool armed = true;
    ~Unlinker() {
        if (armed) ::unlink(path.c_str());
    }
};

[[noreturn]] void fail(const char* what, const std::string& source,
                       const std::string& destination, int error = errno) {
    throw fs::filesystem_error(what, source, destination,
                               std::error_code(error, std::generic_category()));
}

void copyAll(int from, int to, const std::string& source, const std::string& destination) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read the file to copy", source, destination);
        if (n == 0) return;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) fail("cannot write the copy", source, destination);
            done += w;
        }
    }
}

} // namespace

void replaceFile(const std::string& source, const std::string& destination, mode_t mode) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) fail("cannot open the file to copy", source, destination);

    // mkostemp creates the file exclusively with mode 0600, so the content is
    // never readable by others, whatever mode it ends with.
    Unlinker fresh{destination + ".XXXXXX"};
    Descriptor out(::mkostemp(fresh.path.data(), O_CLOEXEC));
    if (out.fd < 0) {
        fresh.armed = false;
        fail("cannot create a file beside", source, destination);
    }
    if (::fchown(out.fd, 0, 0) != 0)
        throw quelm::ApplicationError(
            (boost::format("Can't change owner for the file '%1%'.") % destination).str(), 1);
    if (::fchmod(out.fd, mode) != 0) fail("cannot set permissions", source, destination);

    copyAll(in.fd, out.fd, source, destination);
    if (::fsync(out.fd) != 0) fail("cannot sync the copy", source, destination);
    if (out.release() != 0) fail("cannot close the copy", source, destination);
    if (::rename(fresh.path.c_str(), destination.c_str()) != 0)
        fail("cannot move the copy into place", source, destination);
    fresh.armed = false;
}

void installFile(const std::string& source, const std::string& destination) {
    replaceFile(source, destination, 0600);
}
