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
#include "gavrel/settings/Descriptor.hpp"

namespace fs = std::filesystem;

namespace {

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
    off_t written = 0;
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read the file to copy", source, destination);
        if (n == 0) return;
        if (const int error = writeAt(to, buffer, static_cast<std::size_t>(n), written))
            fail("cannot write the copy", source, destination, error);
        written += n;
    }
}

} // namespace

void replaceFile(const std::string& source, const std::string& destination, mode_t mode) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) fail("cannot open the file to copy", source, destination);

    // mkostemp creates the file exclusively with mode 0600, so the content is
    // never readable by others, whatever mode it ends with.
    Unlinker fresh{destination + ".XXXXXX"};
    Descriptor out(::mkostemp(fresh.path.data(), O_CLOEXEC));
    if (out.get() < 0) {
        fresh.armed = false;
        fail("cannot create a file beside", source, destination);
    }
    if (::fchown(out.get(), 0, 0) != 0)
        throw quelm::ApplicationError(
            (boost::format("Can't change owner for the file '%1%'.") % destination).str(), 1);
    if (::fchmod(out.get(), mode) != 0) fail("cannot set permissions", source, destination);

    copyAll(in.get(), out.get(), source, destination);
    if (::fsync(out.get()) != 0) fail("cannot sync the copy", source, destination);
    if (!out.close()) fail("cannot close the copy", source, destination);
    if (::rename(fresh.path.c_str(), destination.c_str()) != 0)
        fail("cannot move the copy into place", source, destination);
    fresh.armed = false;
}

void installFile(const std::string& source, const std::string& destination) {
    replaceFile(source, destination, 0600);
}
