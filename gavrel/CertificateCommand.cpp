#include "gavrel/CertificateCommand.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <future>
#include <system_error>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/process/pipe.hpp>
#include <boost/program_options/errors.hpp>

#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/TempFile.hpp"
#include "log/Logger.hpp"
#include "option/detail/DisplayName.hpp"
#include "process/Run.hpp"

namespace bp = boost::process;
using quelm::log::logger;
using Command_certificate = OptionParser::CommandGroup_config::Command_certificate;

void OptionParser::initCommandCertificate() {
    Command_certificate& certificate = config.certificate;
    certificate.cert.description("Specify the certificate file.")
        .valueName("CERT")
        .defaultValue("")
        .validator(validateIsFile);
    certificate.private_key.description("Specify the private key file.")
        .valueName("PRIVATE_KEY")
        .defaultValue("")
        .validator(validateIsFile);
    certificate.ca_chain.description("Specify the file with intermediate and root CA certificates.")
        .valueName("CA_CHAIN")
        .defaultValue("")
        .validator(validateIsFile);
    certificate.description("Do actions with SSL certificate for the service.")
        .executor([&certificate](auto&, auto&) { return installCertificate(certificate); });
}

bool validateIsFile(const quelm::option::NontypedOption& option, const std::string& value) {
    if (value.empty()) return true;
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(value, ec))
        throw boost::program_options::error(
            (boost::format("Bad value for the option '%1%': '%2%' isn't a file.") %
             quelm::option::detail::optionSwitchName(option) % value)
                .str());
    return true;
}

std::string getModulusDigest(const std::string& type, const std::string& file) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        quelm::process::detail::throwLaunchError("openssl", std::error_code(errno, std::system_category()));
    bp::pipe modulus(ends[0], ends[1]);

    // The launch takes the pipe's writing end and closes it here once the
    // printer runs, so the digest program sees the end of its input.
    std::string name = "???";
    const quelm::process::detail::ChildGuard printer(
        quelm::process::detail::launch(name, {"openssl", type, "-noout", "-modulus", "-in", file},
                                       bp::std_out > modulus, quelm::process::detail::ThrowCmdLine()));
    std::future<std::string> digest;
    try {
        quelm::process::runAndCapture("openssl", {"md5"}, bp::std_in < modulus, bp::std_out > digest,
                                      quelm::process::detail::ThrowCmdLine());
    } catch (const quelm::process::ExitCodeError& e) {
        // Only what was printed counts; a run that never started has nothing.
        if (e.exitCode() < 0) throw;
    }
    // The printer is not waited for: the guard kills it if it still runs.
    return digest.get();
}

namespace {

/// A stream over a descriptor that it owns.
class DescriptorStream : public std::ostream {
public:
    explicit DescriptorStream(int fd) : std::ostream(nullptr), buf_(fd, std::ios::out | std::ios::binary) {
        rdbuf(&buf_);
    }

    /// Flushes and closes; false when a write or the close failed.
    bool close() {
        flush();
        const bool written = good();
        return buf_.close() != nullptr && written;
    }

private:
    __gnu_cxx::stdio_filebuf<char> buf_;
};

void logError(const std::string& message) { BOOST_LOG_SEV(logger(), quelm::log::ERROR) << message; }

/// Opens the new temporary file for writing, emptied. It must still be the
/// private file made for us, so it is checked before anything in it is cut.
int openPrivateFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        (st.st_mode & 077) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// True when no one but root or this process's user can change what the
/// names below `real`, a path with no links, point to: the directory is
/// theirs and no one else may write it, and each directory above it is theirs
/// and either closed to others or sticky, as /tmp is, where others cannot move
/// their entries.
bool onlyRootControls(const boost::filesystem::path& real) {
    bool closed = true;  // the directory itself must not be writable by others
    for (boost::filesystem::path p = real; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_uid != 0 && st.st_uid != ::geteuid())) return false;
        if ((st.st_mode & 022) != 0 && (closed || (st.st_mode & S_ISVTX) == 0)) return false;
        closed = false;
    }
    return true;
}

/// Where the combined file is made. The modules reopen it by name, and the
/// entries of a directory that others may write can be replaced between our
/// check and their reads, so it goes beside the certificate only when root
/// alone controls that directory, and into the system's /tmp otherwise. The
/// directory is named by its real path, so no link on the way can be turned.
std::string combinedFileBase(const std::string& cert) {
    const boost::filesystem::path path(cert);
    boost::system::error_code ec;
    const boost::filesystem::path dir =
        boost::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", ec);
    if (!ec && onlyRootControls(dir)) return (dir / path.filename()).string();
    return "/tmp/" + path.filename().string();
}

/// The certificate, key and chain in one private file; an empty holder (the
/// reason logged) when it cannot be made.
TempFilePtr makeCombinedFile(const std::string& cert, const std::string& key, const std::string& chain) {
    TempFilePtr combined = makeTempFile(combinedFileBase(cert));
    if (!combined) {
        logError("Can not create an unique name for the certificate.");
        return combined;
    }
    const int fd = openPrivateFile(*combined);
    if (fd < 0) {
        logError("Can not open a temporary file for the certificate.");
        return emptyFileHandle();
    }
    DescriptorStream out(fd);
    for (const std::string* part : {&cert, &key, &chain}) {
        if (!copyFileToStream(out, *part)) return emptyFileHandle();
    }
    if (!out.close()) {
        logError("Can not write the temporary file to the disk.");
        return emptyFileHandle();
    }
    return combined;
}

} // namespace

bool copyFileToStream(std::ostream& out, const std::string& path) {
    if (path.empty()) return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool read = fd >= 0;
    char buffer[8192];
    while (read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A file cut short by a read error must not pass as whole.
            read = errno == EINTR;
            continue;
        }
        out.write(buffer, n);
    }
    if (fd >= 0) ::close(fd);
    if (!read) logError("Can not read the file '" + path + "'.");
    return read;
}

bool installCertificate(const Command_certificate& command) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Install SSL certificate.";
    const std::string& cert = command.cert.value();
    TempFilePtr combined = emptyFileHandle();
    if (!cert.empty()) {
        const std::string& key = command.private_key.value();
        try {
            const std::string certificateDigest = getModulusDigest("x509", cert);
            // Without a key file the key is read from the certificate file.
            const std::string keyDigest = getModulusDigest("rsa", key.empty() ? cert : key);
            if (certificateDigest != keyDigest) {
                logError("A pair certificate + private key is not valid.");
                return true;
            }
        } catch (const bp::process_error& e) {
            logError(e.what());
            return true;
        }
        combined = makeCombinedFile(cert, key, command.ca_chain.value());
        if (!combined) return true;
    }
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setCertificate(name, combined);
    }
    // The combined file goes with its holder, after every module had it.
    return true;
}
