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

/// The bytes of `path`, opened once, links followed, without waiting on a
/// FIFO. Everything later works on these bytes only, so what was checked is
/// what gets installed. Throws CertificateError for anything but a readable
/// regular file of at most kMaxInputFileSize bytes.
std::string readInputFile(const std::string& path);

/// Refuses, with CertificateError, CA chain bytes that hold no PEM
/// certificate block, an unfinished one, one that OpenSSL cannot read as a
/// certificate, a PEM marker that does not start its line, or any other PEM
/// block (such as a private key). Text outside the blocks is allowed. A
/// program that cannot be started raises boost::process::process_error.
void checkChain(const std::string& path, const std::string& bytes);

/// The public key, as `openssl x509 -pubkey` prints it, of the first PEM
/// certificate in `bytes`; empty when openssl reads none. A program that
/// cannot be started raises boost::process::process_error.
std::string getCertificatePublicKey(const std::string& bytes);

/// The public key, as `openssl pkey -pubout` prints it, of the first PEM
/// private key in `bytes`; empty when openssl reads none, and for an
/// encrypted key whatever its pass phrase (openssl is never asked for one).
std::string getPrivateKeyPublicKey(const std::string& bytes);

/// Refuses, with CertificateError, a certificate and key that are not a pair:
/// both must yield a public key, and the same one; neither file may hold an
/// encrypted key. `keyPath` names the file
/// that `keyBytes` came from, for the message.
void checkPair(const std::string& certPath, const std::string& certBytes, const std::string& keyPath,
               const std::string& keyBytes);
