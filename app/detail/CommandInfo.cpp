#include "app/detail/CommandInfo.hpp"

#include "log/Logger.hpp"
#include "option/Parser.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <sstream>
#include <system_error>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace quelm::app::detail {

namespace {

/// Why someone other than root could change what path holds, given its
/// lstat; "" when only root can. A link's own mode means nothing: what it
/// points to changes only with its directory.
std::string unsafety(const fs::path& path, const struct stat& st) {
    std::ostringstream reason;
    if (st.st_uid != 0)
        reason << "'" << path << "' is not owned by root.";
    else if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        reason << "'" << path << "' is writable by group or others.";
    return reason.str();
}

/// The status of path itself, not of what a link points to.
struct stat linkStatus(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw fs::filesystem_error("lstat", path, boost::system::error_code(errno, boost::system::system_category()));
    return st;
}

/// Follows path link by link, from "/" down, to the file it names, as the
/// kernel would. Returns that file when "/", every directory passed, every
/// link and the file itself are root's and not writable by group or others;
/// otherwise sets reason for the first that is not and returns nothing. A
/// program run as root must not be replaceable by anyone else, not even
/// through a link or a directory above it.
fs::path followRootOnly(const fs::path& path, std::string& reason) {
    /// As the kernel's limit on links in one path.
    constexpr int kMaxLinks = 40;
    // The names still to walk, "/" standing for a restart at the root.
    std::deque<std::string> names;
    const auto walkNext = [&names](const std::string& target) {
        std::vector<std::string> parts;
        boost::split(parts, target, [](char c) { return c == '/'; });
        if (!target.empty() && target.front() == '/') parts.front() = "/";
        names.insert(names.begin(), parts.begin(), parts.end());
    };
    fs::path current("/");
    reason = unsafety(current, linkStatus(current));
    if (!reason.empty()) return {};
    walkNext(fs::absolute(path).string());
    int links = 0;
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
        const struct stat st = linkStatus(next);
        reason = unsafety(next, st);
        if (!reason.empty()) return {};
        if (!S_ISLNK(st.st_mode)) {
            current = next;
            continue;
        }
        if (++links > kMaxLinks)
            throw fs::filesystem_error("lstat", path,
                                       boost::system::error_code(ELOOP, boost::system::system_category()));
        // A relative target goes on from the link's directory.
        walkNext(fs::read_symlink(next).string());
    }
    return current;
}

} // namespace

CommandInfo::CommandInfo(const std::string& appName, const std::string& separator, std::string path,
                         std::string fileName)
    : appName(appName), separator(separator), path(std::move(path)), fileName(std::move(fileName)) {}

void CommandInfo::skip(const std::string& reason) const {
    BOOST_LOG_SEV(log::logger(), log::TRACE) << "Skip '" << fileName << "': " << reason;
}

bool CommandInfo::parseName() {
    const std::size_t prefix = appName.size() + separator.size();
    if (fileName.size() < prefix + 1) {
        skip("bad length.");
        return false;
    }
    if (fileName.compare(0, appName.size(), appName) != 0) {
        skip("bad prefix.");
        return false;
    }
    if (fileName.compare(appName.size(), separator.size(), separator) != 0) {
        skip("bad separator.");
        return false;
    }
    commandPart = fileName.substr(prefix);
    const std::string& part = commandPart;
    const std::size_t n = part.size();
    const std::size_t k = part.find(separator);
    // A letter and a long name are joined by the separator, in either order;
    // the long name needs two characters at least.
    const std::size_t letterAndName = 1 + separator.size() + 2;
    if (n == 1) {
        shortName = part[0];
    } else if (k == std::string::npos) {
        longName = part;
    } else if (k == 1 && n >= letterAndName) {
        shortName = part[0];
        longName = part.substr(1 + separator.size());
    } else if (k > 1 && k + separator.size() + 1 == n) {
        shortName = part.back();
        longName = part.substr(0, k);
    } else {
        skip("bad format.");
        return false;
    }
    return true;
}

bool CommandInfo::checkNames() const {
    const option::Parser& parser = option::Parser::instance();
    std::string refusal;
    if (shortName != 0) refusal = parser.checkShortName(shortName);
    if (refusal.empty() && !longName.empty()) refusal = parser.checkLongName(longName);
    if (!refusal.empty()) {
        skip(refusal);
        return false;
    }
    BOOST_LOG_SEV(log::logger(), log::TRACE) << "Good command name '" << fileName << "'.";
    return true;
}

bool CommandInfo::checkFile() {
    const fs::path canonical = fs::canonical(path);
    BOOST_LOG_SEV(log::logger(), log::TRACE) << "Canonical path '" << canonical << "'.";
    const fs::file_status status = fs::status(canonical);
    if (status.type() != fs::regular_file) {
        std::ostringstream reason;
        reason << "'" << canonical << "' is not a file.";
        skip(reason.str());
        return false;
    }
    if ((status.permissions() & (fs::owner_exe | fs::group_exe | fs::others_exe)) == 0) {
        skip("bad permissions.");
        return false;
    }
    std::string reason;
    const fs::path checked = followRootOnly(path, reason);
    if (!reason.empty()) {
        skip(reason);
        return false;
    }
    program = checked.string();
    BOOST_LOG_SEV(log::logger(), log::TRACE) << "Good file '" << fileName << "'";
    return true;
}

} // namespace quelm::app::detail
