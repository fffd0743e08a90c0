#include "gavrel/CertificateCommand.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/program_options/errors.hpp>

#include "app/Application.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/TempFile.hpp"
#include "log/Logger.hpp"
#include "option/SwitchName.hpp"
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
             quelm::option::switchName(option) % value)
                .str());
    return true;
}

namespace {

void logError(const std::string& message) { BOOST_LOG_SEV(logger(), quelm::log::ERROR) << message; }

/// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    /// Closes now; false when the close reports an error (such as a write
    /// that could not reach the disk).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

/// Logs why the certificate was refused and fails the run, but lets the
/// pass go on: true for the executor.
bool refuse(const std::string& reason) {
    logError(reason);
    quelm::Application::instance().setExitCode(1, reason);
    return true;
}

[[noreturn]] void throwSystemError(const char* what) {
    throw std::system_error(errno, std::system_category(), what);
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

/// An unnamed file in memory holding `bytes`, to be read from its start: no
/// other process can reach or change it, and nothing is left behind.
File memoryFile(const std::string& bytes) {
    const int fd = ::memfd_create("gavrel", MFD_CLOEXEC);
    if (fd < 0) throwSystemError("memfd_create");
    File file(::fdopen(fd, "w+"), std::fclose);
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

/// All that `file` holds, from its start.
std::string contentOf(FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) throwSystemError("memfd seek");
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    if (std::ferror(file)) throwSystemError("memfd read");
    return content;
}

/// What `openssl` with `arguments` prints when it reads `bytes` on its
/// standard input; empty when it fails. Both ends are files in memory, so
/// neither side can block the other. Its own messages are dropped: the
/// caller says in one line which file was refused and why.
std::string printPublicKey(std::vector<std::string> arguments, const std::string& bytes) {
    const File input = memoryFile(bytes);
    const File output = memoryFile("");
    arguments.insert(arguments.begin(), "openssl");
    try {
        quelm::process::runAndWait(arguments, bp::std_in < input.get(), bp::std_out > output.get(),
                                   bp::std_err > bp::null, quelm::process::detail::ThrowCmdLine());
    } catch (const quelm::process::ExitCodeError&) {
        return {};
    }
    return contentOf(output.get());
}

/// True when `bytes` hold a PEM private key under a pass phrase.
bool holdsEncryptedKey(const std::string& bytes) {
    return bytes.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos ||
           bytes.find("Proc-Type: 4,ENCRYPTED") != std::string::npos;
}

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

/// `content` in one private file named after the certificate; throws
/// CertificateError, with the file removed, when it cannot be made.
TempFilePtr makeCombinedFile(const std::string& cert, const std::string& content) {
    TempFilePtr combined = makeTempFile(combinedFileBase(cert));
    if (!combined) throw CertificateError("Can not create an unique name for the certificate.");
    Descriptor fd(openPrivateFile(*combined));
    if (fd.get() < 0) throw CertificateError("Can not open a temporary file for the certificate.");
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        written = n > 0 || (n < 0 && errno == EINTR);
    }
    if (!fd.close() || !written) throw CertificateError("Can not write the temporary file to the disk.");
    return combined;
}

/// The combined certificate for the options of `command`, checked.
TempFilePtr makeCheckedCertificate(const Command_certificate& command) {
    const std::string& cert = command.cert.value();
    const std::string& key = command.private_key.value();
    const std::string& chain = command.ca_chain.value();
    std::string content = readInputFile(cert);
    const std::string keyBytes = key.empty() ? std::string() : readInputFile(key);
    const std::string chainBytes = chain.empty() ? std::string() : readInputFile(chain);
    if (!chain.empty()) checkChain(chain, chainBytes);
    // Without a key file the key is read from the certificate file.
    checkPair(cert, content, key.empty() ? cert : key, key.empty() ? content : keyBytes);
    appendPart(content, keyBytes);
    appendPart(content, chainBytes);
    return makeCombinedFile(cert, content);
}

} // namespace

std::string readInputFile(const std::string& path) {
    // Non-blocking, so that a FIFO swapped in after the validator cannot hang
    // the run; it is refused below like any other file that is not regular.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    const std::string cannotRead = "Can not read the file '" + path + "'.";
    if (fd.get() < 0) throw CertificateError(cannotRead);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw CertificateError(cannotRead);
    if (!S_ISREG(st.st_mode)) throw CertificateError("The file '" + path + "' isn't a regular file.");
    const std::string tooLarge = "The file '" + path + "' is larger than 16 MiB.";
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxInputFileSize) throw CertificateError(tooLarge);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A file cut short by a read error must not pass as whole.
            if (errno == EINTR) continue;
            throw CertificateError(cannotRead);
        }
        // The size may have grown since fstat, or never have been known.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxInputFileSize) throw CertificateError(tooLarge);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void checkChain(const std::string& path, const std::string& bytes) {
    static const std::string begin = "-----BEGIN ";
    static const std::string label = "CERTIFICATE-----";
    static const std::string end = "-----END CERTIFICATE-----";
    bool found = false;
    for (std::size_t at = bytes.find(begin); at != std::string::npos; at = bytes.find(begin, at)) {
        at += begin.size();
        if (bytes.compare(at, label.size(), label) != 0)
            throw CertificateError("The file '" + path + "' holds a PEM block other than a certificate.");
        const std::size_t close = bytes.find(end, at);
        if (close == std::string::npos || bytes.find(begin, at) < close)
            throw CertificateError("The file '" + path + "' holds an unfinished PEM certificate.");
        at = close + end.size();
        found = true;
    }
    if (!found) throw CertificateError("The file '" + path + "' holds no PEM certificate.");
}

std::string getCertificatePublicKey(const std::string& bytes) {
    // PEM only: the services read nothing else, and openssl would take DER too.
    return printPublicKey({"x509", "-inform", "PEM", "-noout", "-pubkey"}, bytes);
}

std::string getPrivateKeyPublicKey(const std::string& bytes) {
    // An empty pass phrase is given so that openssl never asks for one on the
    // terminal: an encrypted key fails to load.
    return printPublicKey({"pkey", "-inform", "PEM", "-pubout", "-passin", "pass:"}, bytes);
}

void checkPair(const std::string& certPath, const std::string& certBytes, const std::string& keyPath,
               const std::string& keyBytes) {
    const std::string certificate = getCertificatePublicKey(certBytes);
    if (certificate.empty()) throw CertificateError("The file '" + certPath + "' holds no PEM certificate.");
    const std::string key = getPrivateKeyPublicKey(keyBytes);
    if (key.empty())
        throw CertificateError(holdsEncryptedKey(keyBytes)
                                   ? "The private key in the file '" + keyPath + "' is encrypted."
                                   : "The file '" + keyPath + "' holds no PEM private key.");
    if (certificate != key) throw CertificateError("A pair certificate + private key is not valid.");
}

void appendPart(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += part;
}

bool installCertificate(const Command_certificate& command) {
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Install SSL certificate.";
    TempFilePtr combined = emptyFileHandle();
    if (!command.cert.value().empty()) {
        try {
            combined = makeCheckedCertificate(command);
        } catch (const CertificateError& e) {
            return refuse(e.what());
        } catch (const std::system_error& e) {
            // openssl could not be run, or the system failed the check.
            return refuse(e.what());
        }
    }
    for (const std::string& name : command.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        getModule(name).setCertificate(name, combined);
    }
    // The combined file goes with its holder, after every module had it.
    return true;
}
