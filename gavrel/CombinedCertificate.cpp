#include "gavrel/CombinedCertificate.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/Descriptor.hpp"
#include "gavrel/CertificateCheck.hpp"

using quelm::files::Descriptor;
using quelm::files::makeRootTempFile;
using quelm::files::TempFilePtr;

void appendPart(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += part;
}

TempFilePtr makeCombinedFile(const std::string& cert, const std::string& content) {
    // The modules reopen it by name; it is written only through the
    // descriptor that made it.
    Descriptor fd(-1);
    TempFilePtr combined = makeRootTempFile(cert, fd);
    if (!combined)
        throw CertificateError(
            "Can not create an unique name for the certificate: " + std::string(std::strerror(errno)) + ".");
    int error = 0;
    for (std::size_t done = 0; !error && done < content.size();) {
        const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        // A write that makes no progress fails as a full disk would.
        if (n <= 0 && !(n < 0 && errno == EINTR)) error = n < 0 ? errno : ENOSPC;
    }
    if (!fd.close() && !error) error = errno;
    if (error)
        throw CertificateError("Can not write the temporary file to the disk: " + std::string(std::strerror(error)) +
                               ".");
    return combined;
}
