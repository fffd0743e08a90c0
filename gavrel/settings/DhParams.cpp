#include "gavrel/settings/DhParams.hpp"

#include <openssl/bio.h>
#include <openssl/dh.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

static_assert(kMaxDhParamsSize == OPENSSL_DH_MAX_MODULUS_BITS);

namespace {

/// Far more than the parameters of any size hold.
constexpr std::size_t kLargest = 1 << 16;

/// Whether `bytes` hold DH parameters (not X9.42 ones) with a prime of
/// `bits` bits that every server takes: in the first PEM block, where
/// Postfix alone looks, and in no other block, as ProFTPD reads every block
/// and takes the one it likes best. Each block must read, as one that does
/// not could hide more parameters. Nothing here asks for a pass phrase.
bool readsDhParams(const std::string& bytes, unsigned bits) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())),
                                                       BIO_free);
    if (!in) return false;
    ERR_clear_error();
    bool reads = false;
    for (bool first = true;; first = false) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read_bio(in.get(), &name, &header, &data, &length) != 1) {
            // The end of the text, and not a block that does not read.
            const unsigned long last = ERR_peek_last_error();
            reads = reads && ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
            break;
        }
        const std::string label = name;
        if (first && label == PEM_STRING_DHPARAMS && *header == '\0') {
            const unsigned char* p = data;
            EVP_PKEY* params = d2i_KeyParams(EVP_PKEY_DH, nullptr, &p, length);
            reads = params && EVP_PKEY_get_bits(params) == static_cast<int>(bits);
            EVP_PKEY_free(params);
        } else if (first || label == PEM_STRING_DHPARAMS || label == PEM_STRING_DHXPARAMS) {
            reads = false;
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
        if (!reads) break;
    }
    // What is wrong with a file is not this run's error.
    ERR_clear_error();
    return reads;
}

} // namespace

std::string dhParamsPath(unsigned size) { return "/usr/local/qlm/etc/dhparams" + std::to_string(size) + ".pem"; }

bool holdsDhParams(int fd, unsigned bits) {
    if (bits > kMaxDhParamsSize) return false;
    std::string bytes(kLargest + 1, '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::pread(fd, &bytes[size], bytes.size() - size, static_cast<off_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (size > kLargest) return false;
    bytes.resize(size);
    return readsDhParams(bytes, bits);
}
