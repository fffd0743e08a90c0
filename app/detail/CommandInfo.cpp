#include "app/detail/CommandInfo.hpp"

#include "files/RootWay.hpp"

#include "log/Logger.hpp"
#include "option/Parser.hpp"

#include <cerrno>
#include <sstream>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace quelm::app::detail {

namespace {

/// Follows path link by link, from "/" down, to the file it names, as the
/// kernel would. Returns that file when "/", every directory passed, every
/// link and the file itself are root's and not writable by group or others;
/// otherwise sets reason for the first that is not and returns nothing. A
/// program run as root must not be replaceable by anyone else, not even
/// through a link or a directory above it.
fs::path followRootOnly(const fs::path& path, std::string& reason) {
    const files::RootWay way = files::traceRootWay(path);
    const auto describe = [](const files::Unsafe& unsafe) {
        std::ostringstream text;
        if (unsafe) text << "'" << unsafe.entry << "' " << unsafe.why << ".";
        return text.str();
    };
    reason = describe(way.way);
    if (!reason.empty()) return {};
    if (way.error)
        throw fs::filesystem_error("lstat", way.error == ELOOP ? path : way.failed,
                                   boost::system::error_code(way.error, boost::system::system_category()));
    reason = describe(way.end);
    if (!reason.empty()) return {};
    return way.file;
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
