#include "gavrel/CertificateCheck.hpp"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "files/RegularFile.hpp"
#include "files/RootFile.hpp"
#include "gavrel/CombinedCertificate.hpp"

namespace {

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

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Context = std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>>;

/// `bytes` to be read by OpenSSL, in place.
Bio reader(std::string_view bytes) {
    Bio bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) throw std::bad_alloc();
    return bio;
}

/// The pass-phrase callback of a server that has none: an encrypted key
/// fails, and no prompt ever reaches the terminal. It notes that it was asked.
int noPassPhrase(char*, int, int, void* asked) {
    if (asked) *static_cast<bool*>(asked) = true;
    return 0;
}

/// OpenSSL's reason for the last failure, then its error queue emptied.
std::string lastReason() {
    const char* reason = ERR_reason_error_string(ERR_peek_last_error());
    ERR_clear_error();
    return reason ? reason : "unknown error";
}

std::string fileSays(const std::string& path) { return "The file '" + path + "' "; }

CertificateError encrypted(const std::string& path) {
    return CertificateError("The private key in the file '" + path + "' is encrypted.");
}

/// The kinds of PEM block. A certificate must stand in a CERTIFICATE block,
/// or in the older X509 CERTIFICATE block that every server reads as one:
/// Dovecot and Postfix pass over a TRUSTED CERTIFICATE leaf and pair the key
/// with the next certificate. Parameters are blocks the servers read past: DH
/// parameters of either form in any file, and EC parameters in a chain; in
/// the certificate and key files EC parameters go with the key and must read.
enum class Kind { certificate, trustedCertificate, privateKey, ecParameters, parameters, other };

/// One PEM block, from its BEGIN line to the end of its END line, which
/// starts at `offset` in its file. Its text is read in the file's bytes, as
/// long as they do not change.
struct Block {
    const CertificateFile* file;
    Kind kind;
    std::string label;
    std::size_t offset;
    std::string_view text;
};

Kind kindOf(const std::string& label, bool chain) {
    if (label == PEM_STRING_X509 || label == PEM_STRING_X509_OLD) return Kind::certificate;
    if (label == PEM_STRING_X509_TRUSTED) return Kind::trustedCertificate;
    if (label == PEM_STRING_DHPARAMS || label == PEM_STRING_DHXPARAMS) return Kind::parameters;
    static const std::string key = "PRIVATE KEY";
    if (label.size() >= key.size() && label.compare(label.size() - key.size(), key.size(), key) == 0)
        return Kind::privateKey;
    if (label == PEM_STRING_ECPARAMETERS) return chain ? Kind::parameters : Kind::ecParameters;
    return Kind::other;
}

/// The PEM blocks of `file`. OpenSSL and the services take a marker only at
/// the start of a line and read past it elsewhere, so its block would
/// silently vanish; such a marker, and a block without its END line, are
/// refused. A chain may hold certificates and parameters only. An X509
/// CERTIFICATE block is relabelled CERTIFICATE in `file`, as every reader of
/// certificates takes that label.
std::vector<Block> blocksOf(CertificateFile& file, bool chain) {
    static const std::string begin = "-----BEGIN ";
    static const std::string end = "-----END ";
    static const std::string dashes = "-----";
    static const std::string certificate = PEM_STRING_X509;
    std::string& bytes = file.bytes;
    for (const std::string* marker : {&begin, &end})
        for (std::size_t at = bytes.find(*marker); at != std::string::npos; at = bytes.find(*marker, at + 1))
            if (at != 0 && bytes[at - 1] != '\n')
                throw CertificateError(fileSays(file.path) + "holds a PEM marker that does not start a line.");
    std::vector<Block> blocks;
    std::vector<std::size_t> ends;
    for (std::size_t at = bytes.find(begin); at != std::string::npos; at = bytes.find(begin, at)) {
        const std::size_t start = at;
        at += begin.size();
        const std::size_t lineEnd = std::min(bytes.find('\n', at), bytes.size());
        std::string label = bytes.substr(at, std::min(bytes.find(dashes, at), lineEnd) - at);
        const Kind kind = kindOf(label, chain);
        if (kind == Kind::trustedCertificate)
            throw CertificateError(fileSays(file.path) + "holds a certificate in a '" + label +
                                   "' PEM block, which servers pass over.");
        if (chain && kind != Kind::certificate && kind != Kind::parameters)
            throw CertificateError(fileSays(file.path) + "holds a PEM block other than a certificate.");
        std::size_t close = bytes.find(end + label + dashes, at);
        if (close == std::string::npos || bytes.find(begin, at) < close)
            throw CertificateError(fileSays(file.path) + "holds an unfinished PEM " +
                                   (kind == Kind::certificate  ? "certificate."
                                    : kind == Kind::privateKey ? "private key."
                                                               : "block."));
        if (kind == Kind::certificate && label != certificate) {
            bytes.replace(close + end.size(), label.size(), certificate);
            bytes.replace(at, label.size(), certificate);
            close -= label.size() - certificate.size();
            label = certificate;
        }
        at = std::min(bytes.find('\n', close + end.size() + label.size() + dashes.size()), bytes.size());
        blocks.push_back({&file, kind, label, start, {}});
        ends.push_back(at);
    }
    // The bytes change no more.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i].text = std::string_view(bytes).substr(blocks[i].offset, ends[i] - blocks[i].offset);
    return blocks;
}

/// Removes those of `blocks` that are in `file`, each with the line feed that
/// ends it. They come in the order of the file.
void removeBlocks(CertificateFile& file, const std::vector<const Block*>& blocks) {
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        if ((*block)->file != &file) continue;
        const std::size_t after = (*block)->offset + (*block)->text.size();
        file.bytes.erase((*block)->offset, (*block)->text.size() + (after < file.bytes.size() ? 1 : 0));
    }
}

bool holds(const std::vector<Block>& blocks, Kind kind) {
    for (const Block& block : blocks)
        if (block.kind == kind) return true;
    return false;
}

/// The raw content of the PEM block `text`: its DER bytes when it has no
/// headers. False when the block does not read.
bool pemData(std::string_view text, std::string& data) {
    const Bio in = reader(text);
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* bytes = nullptr;
    long length = 0;
    const bool read = PEM_read_bio(in.get(), &name, &header, &bytes, &length) == 1;
    if (read) data.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(bytes);
    ERR_clear_error();
    return read;
}

/// Whether the key block `text` is encrypted: PKCS#8 under any label, or
/// asking for a pass phrase when read.
bool isEncryptedKey(std::string_view text) {
    std::string data;
    if (!pemData(text, data)) return false;
    const auto* const begin = reinterpret_cast<const unsigned char*>(data.data());
    const unsigned char* p = begin;
    X509_SIG* sealed = d2i_X509_SIG(nullptr, &p, static_cast<long>(data.size()));
    const bool encrypted = sealed && p == begin + data.size();
    X509_SIG_free(sealed);
    ERR_clear_error();
    return encrypted;
}

enum class Der { whole, excess, unreadable };

/// How the certificate or private key `block` decodes as Postfix decodes it,
/// the strictest of the services: by its label, and refused when bytes
/// follow the end of the DER object.
Der decodeDer(const Block& block) {
    std::string data;
    if (!pemData(block.text, data)) return Der::unreadable;
    const auto* const begin = reinterpret_cast<const unsigned char*>(data.data());
    const unsigned char* p = begin;
    const long length = static_cast<long>(data.size());
    bool decoded = false;
    if (block.kind == Kind::certificate) {
        X509* certificate = d2i_X509(nullptr, &p, length);
        decoded = certificate != nullptr;
        X509_free(certificate);
    } else {
        const std::string& label = block.label;
        if (label == PEM_STRING_PKCS8INF) {
            PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, length);
            decoded = info != nullptr;
            PKCS8_PRIV_KEY_INFO_free(info);
        } else {
            const int type = label == PEM_STRING_RSA            ? EVP_PKEY_RSA
                             : label == PEM_STRING_ECPRIVATEKEY ? EVP_PKEY_EC
                             : label == PEM_STRING_DSA          ? EVP_PKEY_DSA
                                                                : EVP_PKEY_NONE;
            EVP_PKEY* key = type == EVP_PKEY_NONE ? nullptr : d2i_PrivateKey(type, nullptr, &p, length);
            decoded = key != nullptr;
            EVP_PKEY_free(key);
        }
    }
    ERR_clear_error();
    if (!decoded) return Der::unreadable;
    return p == begin + length ? Der::whole : Der::excess;
}

/// Refuses the certificate or key `block` unless it decodes whole.
void requireWholeDer(const Block& block, const char* what) {
    const Der der = decodeDer(block);
    if (der == Der::excess)
        throw CertificateError(fileSays(block.file->path) + "holds a PEM " + what + " with data after its end.");
    if (der == Der::unreadable)
        throw CertificateError(fileSays(block.file->path) + "holds a PEM " + what + " that cannot be read.");
}

/// The most a client of OpenSSL takes in the handshake's Certificate message
/// unless told otherwise; a longer one ends the handshake ("excessive message
/// size"), while every server loads and sends it.
constexpr std::size_t kMaxCertificateMessage = SSL_MAX_CERT_LIST_DEFAULT;

/// What `certificate` adds to the Certificate message of TLS 1.3, the longer
/// form: its length, its bytes and the length of its extensions, none here.
std::size_t sentSize(X509* certificate) { return 3 + static_cast<std::size_t>(i2d_X509(certificate, nullptr)) + 2; }

/// What the blocks hold, as a server takes it.
struct Contents {
    Key key;                                ///< the first private key, the one the services take
    const CertificateFile* keyIn = nullptr; ///< the file that holds it
    std::vector<const Block*> certificates; ///< the certificates sent, the server's own first
    std::vector<const Block*> repeatedKeys; ///< later copies of that key, which are not installed
};

/// Reads each block on its own, to name the file of the first one that a
/// server could not use. The certificates sent must fit in one Certificate
/// message that clients take; they are measured as they are read, so that a
/// whole CA bundle is refused without decoding the rest of it.
Contents readBlocks(const std::vector<Block>& blocks, const CertificateFile& keyFile) {
    Contents read;
    // The context byte and the length of the list come first.
    std::size_t message = 1 + 3;
    for (const Block& block : blocks) {
        const Bio in = reader(block.text);
        const std::string& path = block.file->path;
        if (block.kind == Kind::certificate) {
            // First: bytes after its end can make OpenSSL fail to read it too.
            requireWholeDer(block, "certificate");
            // The first is read as a server reads its own certificate, the
            // rest as a server reads a chain.
            const Certificate certificate(read.certificates.empty()
                                              ? PEM_read_bio_X509_AUX(in.get(), nullptr, noPassPhrase, nullptr)
                                              : PEM_read_bio_X509(in.get(), nullptr, noPassPhrase, nullptr));
            ERR_clear_error();
            if (!certificate) throw CertificateError(fileSays(path) + "holds a PEM certificate that cannot be read.");
            if (!X509_get0_pubkey(certificate.get())) {
                ERR_clear_error();
                throw CertificateError(fileSays(path) + "holds a PEM certificate whose public key cannot be read.");
            }
            read.certificates.push_back(&block);
            message += sentSize(certificate.get());
            if (message > kMaxCertificateMessage)
                throw CertificateError(fileSays(path) + "makes the certificates to send at least " +
                                       std::to_string(message) + " bytes long, more than the " +
                                       std::to_string(kMaxCertificateMessage) +
                                       " bytes (100 KiB) OpenSSL clients accept in a handshake; give only the "
                                       "intermediate certificates as the chain.");
        } else if (block.kind == Kind::privateKey) {
            bool asked = false;
            Key key(PEM_read_bio_PrivateKey(in.get(), nullptr, noPassPhrase, &asked));
            ERR_clear_error();
            if (asked || isEncryptedKey(block.text)) throw encrypted(path);
            if (!key) throw CertificateError(fileSays(path) + "holds a PEM private key that cannot be read.");
            requireWholeDer(block, "private key");
            if (!read.key) {
                read.key = std::move(key);
                read.keyIn = block.file;
                continue;
            }
            // The services take the first key and never see the second;
            // Postfix warns of it at every start.
            const bool same = EVP_PKEY_eq(read.key.get(), key.get()) == 1;
            ERR_clear_error();
            if (same) {
                read.repeatedKeys.push_back(&block);
            } else if (read.keyIn == block.file) {
                throw CertificateError(fileSays(path) + "holds more than one private key.");
            } else {
                throw CertificateError(fileSays(read.keyIn->path) + "holds a private key other than the one in '" +
                                       keyFile.path + "'.");
            }
        } else if (block.kind == Kind::parameters) {
            // The servers read past parameters without decoding them, but a
            // block whose base64 does not read stops their reading there.
            std::string data;
            if (!pemData(block.text, data))
                throw CertificateError(fileSays(path) + "holds a PEM block that cannot be read.");
        } else {
            const Key parameters(PEM_read_bio_Parameters(in.get(), nullptr));
            ERR_clear_error();
            if (!parameters) throw CertificateError(fileSays(path) + "holds a PEM block that cannot be read.");
        }
    }
    return read;
}

/// Loads `combined` as a TLS server loads its certificate file, and refuses
/// what it would refuse; `read` is what its blocks hold.
void loadAsAServer(const std::string& combined, const Contents& read) {
    ERR_clear_error();
    const Context context(SSL_CTX_new(TLS_server_method()));
    if (!context) throw CertificateError("OpenSSL cannot make a TLS server: " + lastReason() + ".");
    const std::vector<const Block*>& certificates = read.certificates;
    const auto refused = [](const Block* block) {
        return CertificateError(fileSays(block->file->path) +
                                "holds a certificate that TLS servers refuse: " + lastReason() + ".");
    };
    // Each block was read alone; the whole must read as the same blocks.
    const CertificateError differs("The certificate files do not load as they were checked.");
    const Bio in = reader(combined);
    const Certificate leaf(PEM_read_bio_X509_AUX(in.get(), nullptr, noPassPhrase, nullptr));
    if (!leaf || certificates.empty()) throw differs;
    if (SSL_CTX_use_certificate(context.get(), leaf.get()) != 1) throw refused(certificates.front());
    std::size_t count = 1;
    for (X509* next; (next = PEM_read_bio_X509(in.get(), nullptr, noPassPhrase, nullptr)) != nullptr; ++count) {
        if (count >= certificates.size()) {
            X509_free(next);
            throw differs;
        }
        if (SSL_CTX_add0_chain_cert(context.get(), next) != 1) {
            X509_free(next);
            throw refused(certificates[count]);
        }
    }
    // The end of the text, as a server's chain loading requires.
    const unsigned long last = ERR_peek_last_error();
    ERR_clear_error();
    if (ERR_GET_LIB(last) != ERR_LIB_PEM || ERR_GET_REASON(last) != PEM_R_NO_START_LINE || count != certificates.size())
        throw differs;
    const Bio keyIn = reader(combined);
    const Key key(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, noPassPhrase, nullptr));
    if (!key || !read.keyIn) {
        ERR_clear_error();
        throw differs;
    }
    if (SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1 || SSL_CTX_check_private_key(context.get()) != 1) {
        ERR_clear_error();
        throw CertificateError("A pair certificate + private key is not valid: the private key in '" +
                               read.keyIn->path + "' does not belong to the certificate in '" +
                               certificates.front()->file->path + "'.");
    }
}

/// Drops from `bytes` a UTF-8 byte-order mark where OpenSSL 3 passes over
/// one, at the start of each PEM object it reads: the start of the file or of
/// a line after an END line. Older versions do not, and in the joined file
/// the mark of a file's start would stand before the next part's first
/// marker.
void dropByteOrderMarks(std::string& bytes) {
    static const std::string mark = "\xEF\xBB\xBF";
    static const std::string end = "-----END ";
    // What comes before `from` is in `kept`, made once a mark is found.
    std::string kept;
    std::size_t from = 0;
    const auto drop = [&](std::size_t at) {
        kept.append(bytes, from, at - from);
        from = at + mark.size();
    };
    if (startsAt(bytes, 0, mark)) drop(0);
    for (std::size_t at = bytes.find(end, from); at != std::string::npos; at = bytes.find(end, at + 1)) {
        if (at != from && bytes[at - 1] != '\n') continue;
        const std::size_t next = bytes.find('\n', at);
        if (next == std::string::npos) break;
        if (startsAt(bytes, next + 1, mark)) drop(next + 1);
    }
    if (from == 0) return;
    kept.append(bytes, from, std::string::npos);
    bytes = std::move(kept);
}

} // namespace

std::string readInputFile(const std::string& path) {
    // A FIFO or device swapped in after the validator is never opened: it is
    // refused like any other file that is not regular. The file may be a
    // user's own, but not a link of theirs to one of root's.
    const quelm::files::RegularFile file = [&path] {
        try {
            return quelm::files::openGivenFile(path);
        } catch (const quelm::files::FileError& e) {
            throw CertificateError(e.what());
        }
    }();
    if (!file.opened() && file.error == 0) throw CertificateError("The file '" + path + "' isn't a regular file.");
    if (!file.opened()) throw CertificateError(quelm::files::cannotRead(path, file.failure));
    const int fd = file.fd.get();
    const std::string tooLarge = "The file '" + path + "' is larger than 16 MiB.";
    if (static_cast<std::uintmax_t>(file.status.st_size) > kMaxInputFileSize) throw CertificateError(tooLarge);
    std::string bytes;
    // Grown once, not block by block, for a large chain.
    bytes.reserve(static_cast<std::size_t>(file.status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A file cut short by a read error must not pass as whole.
            if (errno == EINTR) continue;
            throw CertificateError(quelm::files::cannotRead(path, std::strerror(errno)));
        }
        // The size may have grown since fstat, or never have been known.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxInputFileSize) throw CertificateError(tooLarge);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string checkCertificate(CertificateFile cert, CertificateFile key, CertificateFile chain) {
    for (CertificateFile* file : {&cert, &key, &chain}) dropByteOrderMarks(file->bytes);
    // An empty or blank chain file is no chain; a panel hands one over for
    // an empty field.
    if (chain.bytes.find_first_not_of(" \t\n\v\f\r") == std::string::npos) chain = CertificateFile{};
    std::vector<Block> chainBlocks;
    if (!chain.path.empty()) {
        chainBlocks = blocksOf(chain, true);
        if (!holds(chainBlocks, Kind::certificate))
            throw CertificateError(fileSays(chain.path) + "holds no PEM certificate.");
    }
    // A key that the certificate file holds is installed too, before the key file's.
    for (const CertificateFile* file : {&cert, &key})
        if (!file->path.empty() && holdsEncryptedKey(file->bytes)) throw encrypted(file->path);
    const CertificateFile& keyFile = key.path.empty() ? cert : key;
    std::vector<Block> blocks = blocksOf(cert, false);
    if (!holds(blocks, Kind::certificate)) throw CertificateError(fileSays(cert.path) + "holds no PEM certificate.");
    if (!key.path.empty()) {
        const std::vector<Block> keyBlocks = blocksOf(key, false);
        blocks.insert(blocks.end(), keyBlocks.begin(), keyBlocks.end());
    }
    bool keyHeld = false;
    for (const Block& block : blocks) keyHeld = keyHeld || (block.file == &keyFile && block.kind == Kind::privateKey);
    if (!keyHeld) throw CertificateError(fileSays(keyFile.path) + "holds no PEM private key.");
    // The services read these files as C strings and stop at a NUL.
    for (const CertificateFile* file : {&cert, &key, &chain})
        if (!file->path.empty() && file->bytes.find('\0') != std::string::npos)
            throw CertificateError(fileSays(file->path) + "holds a NUL byte.");
    for (const Block& block : blocks)
        if (block.kind == Kind::other)
            throw CertificateError(fileSays(block.file->path) +
                                   "holds a PEM block other than a certificate or private key.");
    blocks.insert(blocks.end(), chainBlocks.begin(), chainBlocks.end());
    const Contents read = readBlocks(blocks, keyFile);
    for (CertificateFile* file : {&cert, &key}) removeBlocks(*file, read.repeatedKeys);
    std::string combined = cert.bytes;
    appendPart(combined, key.bytes);
    appendPart(combined, chain.bytes);
    loadAsAServer(combined, read);
    return combined;
}
