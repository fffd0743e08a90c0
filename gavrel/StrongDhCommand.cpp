#include "gavrel/StrongDhCommand.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "app/ApplicationError.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/DhParams.hpp"
#include "gavrel/settings/TempFile.hpp"
#include "log/Logger.hpp"
#include "process/Run.hpp"

namespace bp = boost::process;
using quelm::log::logger;
using Command_strong_dh = OptionParser::CommandGroup_config::Command_strong_dh;

void OptionParser::initCommandStrongDh() {
    Command_strong_dh& dh = config.strong_dh;
    dh.regenerate_dhparams.description("Regenerate dhparams.pem.");
    dh.dhparams_size.description("Specify dh parameters size.").valueName("DHPARAMS_SIZE").defaultValue(2048u);
    dh.description("Secure Diffie-Hellman ([Logjam]).")
        .executor([&dh](auto&, auto&) { return configureStrongDh(dh); });
}

namespace {

[[noreturn]] void fail(const char* format, const std::string& path, int error) {
    throw quelm::ApplicationError((boost::format(format) % path % std::strerror(error)).str(), 1);
}

/// Makes the finished parameters readable by all and durable before they
/// take the place of the old ones. Returns 0 or the error.
int finish(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int error = ::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}

} // namespace

void generateDhParams(const std::string& path, unsigned size) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Generate DH parameters.";
    TempFilePtr fresh = makeTempFile(path);
    if (!fresh) fail("Can not create temporary file for '%1%': %2%.", path, errno);
    quelm::process::runAndWait({"openssl", "dhparam", "-out", *fresh, std::to_string(size)},
                               bp::std_out > bp::null, quelm::process::detail::ThrowCmdLine());
    if (const int error = finish(*fresh)) fail("Can not write the temporary file for '%1%': %2%.", path, error);
    if (std::rename(fresh->c_str(), path.c_str()) != 0) fail("Can not write the file '%1%': %2%.", path, errno);
    // Renamed into place: nothing is left for the holder to remove.
    delete fresh.release();
}

bool configureStrongDh(const Command_strong_dh& command) {
    const unsigned size = command.dhparams_size.value();
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Strong DH parameters.";
    const std::string path = dhParamsPath(size);
    boost::system::error_code ec;
    if (command.regenerate_dhparams.value() || !boost::filesystem::is_regular_file(path, ec))
        generateDhParams(path, size);
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setDhParam(name, size);
    }
    return true;
}
