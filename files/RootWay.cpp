#include "files/RootWay.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "files/Acl.hpp"
#include "files/RegularFile.hpp"

namespace fs = boost::filesystem;

namespace quelm::files {

namespace {

/// As the kernel's limit on links in one path.
constexpr int kMaxLinks = 40;

const char* const kNotRoots = "is not owned by root";
const char* const kWritable = "is writable by group or others";
const char* const kAclWritable = "is writable by others through its ACL";

/// Whether the access ACL of the directory `dir` lets a user or group other
/// than root (or `self`) write in it. One that cannot be read counts as
/// letting them, unless the file system keeps no ACLs.
bool aclLetsOthersWrite(const fs::path& dir, uid_t self) {
    const detail::AclPtr acl = detail::ownAcl(::acl_get_file(dir.c_str(), ACL_TYPE_ACCESS));
    if (!acl) return errno != ENOTSUP;
    std::vector<detail::NamedEntry> named;
    if (!detail::namedEntries(acl.get(), named)) return true;
    return std::any_of(named.begin(), named.end(), [self](const detail::NamedEntry& e) {
        return e.write && e.id != 0 && !(e.user && e.id == self);
    });
}

/// Judges an entry for a program: owned by root and, unless it is a link
/// (whose own mode means nothing: what it points to changes only with its
/// directory), writable by no one else.
Unsafe judgeForProgram(const fs::path& path, const struct stat& st) {
    if (st.st_uid != 0) return {path, kNotRoots};
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {path, kWritable};
    return {};
}

/// Judges, for a file, the directory `dir` as the way leaves it for the
/// entry `name` (`next` its status, null when nothing stands there).
Unsafe judgeDirectory(const fs::path& dir, const struct stat& st, const fs::path& name, const struct stat* next,
                      uid_t self) {
    const auto trusted = [self](const struct stat& s) { return s.st_uid == 0 || s.st_uid == self; };
    if (!trusted(st)) return {dir, kNotRoots};
    const char* why = kWritable;
    bool open = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0);
    // With an ACL the group bits are its mask: a named user or group may
    // write where they show root's group writing.
    if (!open && (st.st_mode & S_IWGRP) != 0 && aclLetsOthersWrite(dir, self)) {
        open = true;
        why = kAclWritable;
    }
    if (!open) return {};
    // In a sticky directory others may add names but not move root's: the
    // entry is the one to blame when it is theirs.
    if ((st.st_mode & S_ISVTX) != 0 && next) return trusted(*next) ? Unsafe{} : Unsafe{name, kNotRoots};
    return {dir, why};
}

} // namespace

RootWay traceRootWay(const fs::path& path, Rule rule, Links last) {
    RootWay way;
    const uid_t self = ::geteuid();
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
    // The status of every entry from "/" down to current, for ".." and for
    // judging a directory as the walk leaves it.
    std::vector<struct stat> passed(1);
    if (::lstat(current.c_str(), &passed.front()) != 0) return stop(current, errno);
    if (rule == Rule::Program) way.way = judgeForProgram(current, passed.front());
    boost::system::error_code ec;
    const fs::path absolute = path.is_absolute() ? path : fs::current_path(ec) / path;
    if (ec) return stop(path, ec.value());
    walkNext(absolute.string());
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == "/") {
            current = "/";
            passed.resize(1);
            continue;
        }
        if (name.empty() || name == "." || name == "..") {
            // As for the kernel, "/etc/passwd/." and "/etc/passwd/.." lead nowhere.
            if (!S_ISDIR(passed.back().st_mode)) return stop(current, ENOTDIR);
            // current holds no link, so its parent is the one passed on the way.
            if (name == ".." && passed.size() > 1) {
                current = current.parent_path();
                passed.pop_back();
            }
            continue;
        }
        const fs::path next = current / name;
        struct stat st {};
        const bool found = ::lstat(next.c_str(), &st) == 0;
        const int error = errno;
        if (rule != Rule::Program && !way.way)
            way.way = judgeDirectory(current, passed.back(), next, found ? &st : nullptr, self);
        if (!found) return stop(next, error);
        const bool link = S_ISLNK(st.st_mode);
        if (rule == Rule::Program) {
            const bool end = !link && std::all_of(names.begin(), names.end(),
                                                  [](const std::string& n) { return n.empty() || n == "."; });
            Unsafe& note = end ? way.end : way.way;
            if (!note) note = judgeForProgram(next, st);
        }
        // A link at the very end is the file itself when it is to be replaced.
        const bool follow = link && !(names.empty() && last == Links::Replace);
        if (!follow) {
            current = next;
            passed.push_back(st);
            continue;
        }
        if (rule != Rule::Program && !way.way && st.st_uid != 0 && st.st_uid != self) way.way = {next, kNotRoots};
        if (way.way) ++way.othersLinks;
        if (++way.links > kMaxLinks) return stop(next, ELOOP);
        // A relative target goes on from the link's directory.
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) return stop(next, ec.value());
        walkNext(target.string());
    }
    // New names are made in the directory itself: it is left for one that
    // stands nowhere yet.
    if (rule == Rule::Directory && !way.way) way.way = judgeDirectory(current, passed.back(), {}, nullptr, self);
    way.file = current;
    return way;
}

std::string refusal(const RootWay& way) {
    if (!way.way) return "";
    const std::string entry = "'" + way.way.entry.string() + "' ";
    if (way.links > 0) return "a link on its way is not followed, as " + entry + way.way.why;
    return entry + "on its way " + way.way.why;
}

namespace detail {

std::string cannot(Use use, const std::string& path, const std::string& reason) {
    switch (use) {
    case Use::Read:
        return cannotRead(path, reason);
    case Use::Remove:
        return (boost::format("Can not remove the file '%1%': %2%.") % path % reason).str();
    case Use::Write:
        break;
    }
    return (boost::format("Can not write the file '%1%': %2%.") % path % reason).str();
}

std::string requireRootWay(const std::string& path, Links links, Use use) {
    const RootWay way = traceRootWay(path, Rule::File, links);
    refuseWay(way, static_cast<bool>(way.way), path, use);
    return way.links == 0 ? path : way.file.string();
}

void refuseWay(const RootWay& way, bool refused, const std::string& path, Use use) {
    if (refused) throw RefusedWay(cannot(use, path, refusal(way)), refusal(way));
    if (way.error == ELOOP) throw FileError(cannot(use, path, std::strerror(ELOOP)), std::strerror(ELOOP));
}

} // namespace detail

} // namespace quelm::files
