#include "gavrel/CombinedCertificate.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <boost/filesystem/operations.hpp>

#include "gavrel/CertificateCheck.hpp"
#include "files/Descriptor.hpp"

using quelm::files::Descriptor;
using quelm::files::makeTempFile;
using quelm::files::TempFilePtr;

namespace {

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
    bool closed = true; // the directory itself must not be writable by others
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

} // namespace

void appendPart(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += part;
}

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
