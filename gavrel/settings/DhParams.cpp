#include "gavrel/settings/DhParams.hpp"

#include "files/MemoryFile.hpp"
#include "files/RegularFile.hpp"
#include "process/Run.hpp"

using quelm::files::FileText;
using quelm::files::MemoryFile;
using quelm::files::memoryFile;
using quelm::files::readRegularFile;

namespace bp = boost::process;

namespace {

/// Far more than the parameters of any size hold.
constexpr std::size_t kLargest = 1 << 16;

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
    const FileText file = readRegularFile(path, kLargest);
    return file.read() && opensslReadsDhParams(file.text);
}
