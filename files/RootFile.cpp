#include "files/RootFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include "files/Descriptor.hpp"

namespace quelm::files {

namespace {

/// Opens `file` (absolute, the links on its way followed by the walk that
/// found it) one entry at a time from "/", following no link: one that
/// stands on the way now was put there since, and refuses `path`.
RegularFile openWithoutLinks(const std::string& path, const boost::filesystem::path& file) {
    const auto failure = [] {
        RegularFile failed;
        failed.error = errno;
        failed.failure = std::strerror(failed.error);
        return failed;
    };
    Descriptor dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return failure();
    boost::filesystem::path at("/");
    for (const boost::filesystem::path& name : file.parent_path().relative_path()) {
        at /= name;
        Descriptor next(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (next.get() < 0 || ::fstat(next.get(), &st) != 0) return failure();
        if (S_ISLNK(st.st_mode)) {
            const std::string reason = "'" + at.string() + "' on its way became a symbolic link";
            throw RefusedWay(detail::cannot(Use::Read, path, reason), reason);
        }
        dir = std::move(next);
    }
    return openRegularFileAt(dir.get(), file.filename().string(), false);
}

} // namespace

RegularFile openRootFile(const std::string& path, Links links, Use use) {
    // Links root controls were followed by the walk: one that stands at the
    // file now was put there since, and is not followed either.
    return openRegularFile(detail::requireRootWay(path, links, use), false);
}

RegularFile openGivenFile(const std::string& path) {
    const RootWay way = traceRootWay(path, Rule::File, Links::Follow);
    detail::refuseWay(way, way.othersLinks > 0, path, Use::Read);
    return openWithoutLinks(path, way.file);
}

std::string requireRootFile(const std::string& path) { return detail::requireRootWay(path, Links::Replace); }

void requireReplaceableFile(const std::string& path) {
    const std::string target = detail::requireRootWay(path, Links::Follow);
    struct stat status {};
    const bool found = ::lstat(target.c_str(), &status) == 0;
    if (found ? S_ISREG(status.st_mode) : errno == ENOENT) return;
    const std::string why = found ? notRegular(status.st_mode) : std::strerror(errno);
    throw RefusedFile(detail::cannot(Use::Write, path, why), why);
}

bool removeRootFile(const std::string& path) {
    const boost::filesystem::path file(detail::requireRootWay(path, Links::Replace, Use::Remove));
    const auto fail = [&path](int error) {
        return FileError(detail::cannot(Use::Remove, path, std::strerror(error)), std::strerror(error));
    };
    const std::string dir = file.has_parent_path() ? file.parent_path().string() : ".";
    const Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return false;
        throw fail(errno);
    }
    if (::unlinkat(fd.get(), file.filename().c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    throw fail(errno);
}

void requireRootDirectory(const std::string& dir) {
    const RootWay way = traceRootWay(dir, Rule::Directory, Links::Follow);
    if (way.way)
        throw RefusedWay((boost::format("Can not write in the directory '%1%': %2%.") % dir % refusal(way)).str(),
                         refusal(way));
}

} // namespace quelm::files
