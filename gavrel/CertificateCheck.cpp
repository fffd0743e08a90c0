#include "gavrel/CertificateCheck.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <tuple>
#include <vector>

#include "files/Descriptor.hpp"
#include "files/MemoryFile.hpp"
#include "process/Run.hpp"

using quelm::files::contentOf;
using quelm::files::Descriptor;
using quelm::files::MemoryFile;
using quelm::files::memoryFile;

namespace bp = boost::process;

namespace {

/// What `openssl` with `arguments` prints when it reads `bytes` on its
/// standard input; empty when it fails. Both ends are files in memory, so
/// neither side can block the other. Its own messages are dropped: the
/// caller says in one line which file was refused and why.
std::string opensslOutput(std::vector<std::string> arguments, const std::string& bytes) {
    const MemoryFile input = memoryFile(bytes);
    const MemoryFile output = memoryFile("");
    arguments.insert(arguments.begin(), "openssl");
    try {
        quelm::process::runAndWait(arguments, bp::std_in<input.get(), bp::std_out> output.get(), bp::std_err > bp::null,
                                   quelm::process::detail::ThrowCmdLine());
    } catch (const quelm::process::ExitCodeError&) {
        return {};
    }
    return contentOf(output.get());
}

/// True when `text` at `at` starts with `prefix`.
bool startsAt(const std::string& text, std::size_t at, const std::string& prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

/// True when `bytes` hold a PEM private key under a pass phrase, whatever
/// the pass phrase: an empty one would let openssl read the key, but the
/// services never give one. The header is matched as OpenSSL reads it, with
/// blanks and tabs allowed around the "4,".
bool holdsEncryptedKey(const std::string& bytes) {
    if (bytes.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string::npos) return true;
    static const std::string procType = "Proc-Type:";
    for (std::size_t at = bytes.find(procType); at != std::string::npos; at = bytes.find(procType, at + 1)) {
        if (at != 0 && bytes[at - 1] != '\n') continue;
        std::size_t p = bytes.find_first_not_of(" \t", at + procType.size());
        if (p == std::string::npos || !startsAt(bytes, p, "4,")) continue;
        p = bytes.find_first_not_of(" \t", p + 2);
        if (p != std::string::npos && startsAt(bytes, p, "ENCRYPTED")) return true;
    }
    return false;
}

/// How many certificates openssl reads from `bytes`; none when it fails on
/// any object it finds. An empty pass phrase is given so that it never asks
/// for one.
std::size_t countCertificates(const std::string& bytes) {
    const std::string listing =
        opensslOutput({"storeutl", "-certs", "-noout", "-passin", "pass:", "/dev/stdin"}, bytes);
    std::size_t count = 0;
    static const std::string entry = ": Certificate\n";
    for (std::size_t at = listing.find(entry); at != std::string::npos; at = listing.find(entry, at + 1)) ++count;
    return count;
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
    static const std::string end = "-----END ";
    static const std::string label = "CERTIFICATE-----";
    static const std::string endCertificate = end + label;
    const std::string file = "The file '" + path + "' ";
    // OpenSSL and the services take a marker only at the start of a line and
    // read past it elsewhere, so its certificate would silently vanish.
    for (const std::string* marker : {&begin, &end})
        for (std::size_t at = bytes.find(*marker); at != std::string::npos; at = bytes.find(*marker, at + 1))
            if (at != 0 && bytes[at - 1] != '\n')
                throw CertificateError(file + "holds a PEM marker that does not start a line.");
    std::size_t blocks = 0;
    // The blocks alone, each with its marker lines whole: openssl's store
    // reports the text around them as objects it cannot read.
    std::string certificates;
    for (std::size_t at = bytes.find(begin); at != std::string::npos; at = bytes.find(begin, at)) {
        const std::size_t start = at;
        at += begin.size();
        if (!startsAt(bytes, at, label)) throw CertificateError(file + "holds a PEM block other than a certificate.");
        const std::size_t close = bytes.find(endCertificate, at);
        if (close == std::string::npos || bytes.find(begin, at) < close)
            throw CertificateError(file + "holds an unfinished PEM certificate.");
        at = std::min(bytes.find('\n', close + endCertificate.size()), bytes.size());
        certificates.append(bytes, start, at - start).push_back('\n');
        ++blocks;
    }
    if (blocks == 0) throw CertificateError(file + "holds no PEM certificate.");
    // Markers alone prove nothing: every block must be a certificate that
    // OpenSSL, and so the services, can read.
    if (countCertificates(certificates) != blocks)
        throw CertificateError(file + "holds a PEM certificate that cannot be read.");
}

std::string getCertificatePublicKey(const std::string& bytes) {
    // PEM only: the services read nothing else, and openssl would take DER too.
    return opensslOutput({"x509", "-inform", "PEM", "-noout", "-pubkey"}, bytes);
}

std::string getPrivateKeyPublicKey(const std::string& bytes) {
    if (holdsEncryptedKey(bytes)) return {};
    // An empty pass phrase is given so that openssl never asks for one on the
    // terminal.
    return opensslOutput({"pkey", "-inform", "PEM", "-pubout", "-passin", "pass:"}, bytes);
}

void checkPair(const std::string& certPath, const std::string& certBytes, const std::string& keyPath,
               const std::string& keyBytes) {
    // A key that the certificate file holds is installed too, before the key file's.
    for (const auto& [path, bytes] : {std::tie(certPath, certBytes), std::tie(keyPath, keyBytes)})
        if (holdsEncryptedKey(bytes))
            throw CertificateError("The private key in the file '" + path + "' is encrypted.");
    const std::string certificate = getCertificatePublicKey(certBytes);
    if (certificate.empty()) throw CertificateError("The file '" + certPath + "' holds no PEM certificate.");
    const std::string key = getPrivateKeyPublicKey(keyBytes);
    if (key.empty()) throw CertificateError("The file '" + keyPath + "' holds no PEM private key.");
    if (certificate != key) throw CertificateError("A pair certificate + private key is not valid.");
}
