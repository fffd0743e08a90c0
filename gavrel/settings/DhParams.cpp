#include "gavrel/settings/DhParams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "gavrel/settings/Descriptor.hpp"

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

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

/// Decodes base64 with line breaks; false on anything else or a cut group.
bool decodeBase64(const std::string& text, std::vector<std::uint8_t>& out) {
    std::uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (const char c : text) {
        if (c == '\n' || c == '\r') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding) return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count + padding != 0 && count + padding != 4) return false;
    if (count == 2 && padding == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3 && padding == 1) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return count == 0 || count + padding == 4;
}

/// Reads one DER tag and definite length at `pos`; the content then spans
/// [pos, pos + length), which must lie within `end`.
bool readHeader(const std::vector<std::uint8_t>& der, std::size_t& pos, std::size_t end, std::uint8_t tag,
                std::size_t& length) {
    if (pos + 2 > end || der[pos] != tag) return false;
    const std::uint8_t first = der[pos + 1];
    pos += 2;
    if (first < 0x80) {
        length = first;
    } else {
        const std::size_t bytes = first & 0x7f;
        if (bytes == 0 || bytes > 3 || pos + bytes > end) return false;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | der[pos++];
    }
    return length <= end - pos;
}

} // namespace

std::string dhParamsPath(unsigned size) { return "/usr/local/qlm/etc/dhparams" + std::to_string(size) + ".pem"; }

bool holdsDhParams(const std::string& path) {
    static const std::string begin = "-----BEGIN DH PARAMETERS-----\n";
    static const std::string end = "-----END DH PARAMETERS-----";
    std::string text;
    if (!readSmallFile(path, text)) return false;
    std::size_t from = text.find(begin);
    if (from == std::string::npos || (from != 0 && text[from - 1] != '\n')) return false;
    from += begin.size();
    const std::size_t to = text.find(end, from);
    if (to == std::string::npos || (to != from && text[to - 1] != '\n')) return false;

    std::vector<std::uint8_t> der;
    if (!decodeBase64(text.substr(from, to - from), der)) return false;
    std::size_t pos = 0;
    std::size_t length = 0;
    if (!readHeader(der, pos, der.size(), 0x30, length) || pos + length != der.size()) return false;
    int integers = 0;
    while (pos < der.size()) {
        if (!readHeader(der, pos, der.size(), 0x02, length) || length == 0) return false;
        pos += length;
        ++integers;
    }
    return integers == 2 || integers == 3;
}
