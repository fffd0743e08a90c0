#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

/// A certificate refused before any service was touched; the text names the
/// file and why.
class CertificateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// The most an input file may hold: far above any real certificate bundle,
/// and a bound on what a wrong path can make the tool read into memory.
constexpr std::size_t kMaxInputFileSize = 16 * 1024 * 1024;

/// The bytes of `path`, opened once, and only when it is a regular file:
/// never a FIFO or device. Links are followed where only root controls the
/// way; where others control it, the file is still read but a link there is
/// refused (see files::openGivenFile). Everything later works on these bytes
/// only, so what was checked is what gets installed. Throws CertificateError
/// for anything but a readable regular file of at most kMaxInputFileSize
/// bytes.
std::string readInputFile(const std::string& path);

/// One input file of a certificate: its path, for messages, and its bytes.
/// An empty path: the file was not given.
struct CertificateFile {
    std::string path;
    std::string bytes;
};

/// Refuses, with CertificateError, a certificate that a TLS server cannot
/// load whole from the combined file (the certificate file, the key file when
/// given, the chain file when given, joined by appendPart), and returns that
/// file's content as checked, which is what gets installed. It is loaded as a
/// server loads it, with OpenSSL's library and no program: the first
/// certificate and the ones after it as its chain, under the default security
/// level, and the private key without a pass phrase, which must belong to the
/// first certificate. Where the services read a file differently, the
/// strictest reading decides. Every PEM block must be used and readable:
/// certificates in CERTIFICATE blocks, or X509 CERTIFICATE blocks, which are
/// installed relabelled CERTIFICATE, whose public keys decode, and private
/// keys (with EC parameters) in the certificate and key files, the chain
/// holding certificates only; each certificate and key decodes with no byte
/// after its end. DH parameters, and EC parameters in the chain, are passed
/// over as the services pass them over, and installed as they are. The key
/// file, when given, holds the key; the same key may stand in the certificate
/// file too, but no other, and each copy of the key after the first is not
/// installed. Every marker starts its line and no byte is NUL; text outside
/// the blocks is allowed. An encrypted key is refused whatever its pass
/// phrase. A UTF-8 byte-order mark at the start of a file or of a line after
/// an END line is dropped, and a chain file of blanks alone is no chain. The
/// certificates sent must fit in the Certificate message that OpenSSL clients
/// accept by default; they are measured as they are read, and the rest of a
/// chain that does not fit is not read.
std::string checkCertificate(CertificateFile cert, CertificateFile key, CertificateFile chain);
