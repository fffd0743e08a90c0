#include "files/RootFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include "files/Descriptor.hpp"

namespace quelm::files {

RegularFile openRootFile(const std::string& path, Links links, Use use) {
    // Links root controls were followed by the walk: one that stands at the
    // file now was put there since, and is not followed either.
    return openRegularFile(detail::requireRootWay(path, links, use), false);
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
