#include "gavrel/settings/DhParams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "gavrel/settings/Descriptor.hpp"
#include "gavrel/settings/MemoryFile.hpp"
#include "process/Run.hpp"

namespace bp = boost::process;

namespace {

/// Far more than the parameters of any size hold.
constexpr std::size_t kLargest = 1 << 16;

/// The file's content, or false when it is no regular file, cannot be read
/// or is larger than any parameter file.
bool readSmallFile(const std::string& path, std::string& text) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kLargest) return false;
    }
}

/// Whether `openssl dhparam` loads parameters from `bytes`, handed to it on
/// its standard input from an unnamed file in memory: openssl judges exactly
/// the bytes read, and nothing is left behind. Its messages are dropped.
bool opensslReadsDhParams(const std::string& bytes) {
    const MemoryFile input = memoryFile(bytes);
    try {
        quelm::process::runAndWait({"openssl", "dhparam", "-inform", "PEM", "-noout"},
                                   bp::std_in<input.get(), bp::std_out> bp::null, bp::std_err > bp::null,
                                   quelm::process::detail::ThrowCmdLine());
    } catch (const quelm::process::ExitCodeError& e) {
        // -1: no openssl ever ran, so nothing was judged.
        if (e.exitCode() < 0) throw;
        return false;
    }
    return true;
}

} // namespace

std::string dhParamsPath(unsigned size) { return "/usr/local/qlm/etc/dhparams" + std::to_string(size) + ".pem"; }

bool holdsDhParams(const std::string& path) {
    std::string text;
    return readSmallFile(path, text) && opensslReadsDhParams(text);
}
