#include "files/RootWay.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace quelm::files {

namespace {

/// As the kernel's limit on links in one path.
constexpr int kMaxLinks = 40;

/// Whether someone other than root could change what `path` holds, given
/// its lstat. A link's own mode means nothing: what it points to changes
/// only with its directory.
Unsafe judge(const fs::path& path, const struct stat& st) {
    if (st.st_uid != 0) return {path, "is not owned by root"};
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {path, "is writable by group or others"};
    return {};
}

} // namespace

RootWay traceRootWay(const fs::path& path) {
    RootWay way;
    // The names still to walk, "/" standing for a restart at the root.
    std::deque<std::string> names;
    const auto walkNext = [&names](const std::string& target) {
        std::vector<std::string> parts;
        boost::split(parts, target, [](char c) { return c == '/'; });
        if (!target.empty() && target.front() == '/') parts.front() = "/";
        names.insert(names.begin(), parts.begin(), parts.end());
    };
    // Where the walk stopped, with what was left of it.
    const auto stop = [&way, &names](const fs::path& at, int error) {
        way.failed = at;
        way.error = error;
        way.file = at;
        for (const std::string& name : names) way.file = name == "/" ? fs::path("/") : way.file / name;
        return way;
    };

    fs::path current("/");
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) return stop(current, errno);
    way.way = judge(current, st);
    boost::system::error_code ec;
    const fs::path absolute = path.is_absolute() ? path : fs::current_path(ec) / path;
    if (ec) return stop(path, ec.value());
    walkNext(absolute.string());
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == "/") {
            current = "/";
            continue;
        }
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // current holds no link, so its parent is the one passed on the way.
            if (current.has_relative_path()) current = current.parent_path();
            continue;
        }
        const fs::path next = current / name;
        if (::lstat(next.c_str(), &st) != 0) return stop(next, errno);
        const bool link = S_ISLNK(st.st_mode);
        const bool last = !link && std::all_of(names.begin(), names.end(),
                                               [](const std::string& n) { return n.empty() || n == "."; });
        Unsafe& note = last ? way.end : way.way;
        if (!note) note = judge(next, st);
        if (!link) {
            current = next;
            continue;
        }
        if (++way.links > kMaxLinks) return stop(next, ELOOP);
        // A relative target goes on from the link's directory.
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) return stop(next, ec.value());
        walkNext(target.string());
    }
    way.file = current;
    return way;
}

} // namespace quelm::files
