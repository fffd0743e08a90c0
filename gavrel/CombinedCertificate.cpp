#include "gavrel/CombinedCertificate.hpp"

#include <unistd.h>

#include <cerrno>

#include <boost/filesystem/path.hpp>

#include "files/Descriptor.hpp"
#include "files/RootWay.hpp"
#include "gavrel/CertificateCheck.hpp"

using quelm::files::Descriptor;
using quelm::files::Links;
using quelm::files::makeTempFile;
using quelm::files::RootWay;
using quelm::files::Rule;
using quelm::files::TempFilePtr;
using quelm::files::traceRootWay;

namespace {

/// Where the combined file is made. The modules reopen it by name, so it
/// goes beside the certificate only when root alone controls the way to a
/// new file there, and into the system's /tmp otherwise. It is named by the
/// directory's real path, so no link on the way can be turned.
std::string combinedFileBase(const std::string& cert) {
    // Walked as the name about to be made, which stands nowhere yet: a
    // sticky directory, where others may make names, does not count.
    const RootWay way = traceRootWay(cert + ".XXXXXX", Rule::File, Links::Replace);
    if (!way.way && (way.error == 0 || way.failed == way.file))
        return (way.file.parent_path() / boost::filesystem::path(cert).filename()).string();
    return "/tmp/" + boost::filesystem::path(cert).filename().string();
}

} // namespace

void appendPart(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += part;
}

TempFilePtr makeCombinedFile(const std::string& cert, const std::string& content) {
    // Written only through the descriptor that made it, never reopened by name.
    Descriptor fd(-1);
    TempFilePtr combined = makeTempFile(combinedFileBase(cert), fd);
    if (!combined) throw CertificateError("Can not create an unique name for the certificate.");
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        written = n > 0 || (n < 0 && errno == EINTR);
    }
    if (!fd.close() || !written) throw CertificateError("Can not write the temporary file to the disk.");
    return combined;
}
