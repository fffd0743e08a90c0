/*
 * Resolves a program name to a file to execute. It searches PATH, or the system's default search
 * path when PATH is unset, and reports failure through an error code rather than an exception.
 */
#include "process/detail/ProgramPath.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace quelm::process::detail {

namespace {

std::string searchPath() {
    if (const char* path = std::getenv("PATH")) return path;
    // execvpe's default when PATH is unset.
    std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (path.empty()) return "/bin:/usr/bin";
    ::confstr(_CS_PATH, path.data(), path.size());
    path.pop_back();
    return path;
}

} // namespace

std::string findProgram(const std::string& name, std::error_code& error) {
    error.clear();
    if (name.empty()) {
        error = std::error_code(ENOENT, std::system_category());
        return {};
    }
    if (name.find('/') != std::string::npos) return name;

    std::vector<std::string> dirs;
    boost::split(dirs, searchPath(), boost::is_any_of(":"));
    bool denied = false;
    for (const std::string& dir : dirs) {
        // Empty and relative entries are skipped, so a PATH of "::/usr/bin" searches only
        // /usr/bin.
        if (dir.empty() || dir.front() != '/') continue;
        const std::string candidate = dir + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) != 0) continue;
        // Root passes access(X_OK) for directories and for files with any
        // execute bit, so the file type is tested too.
        if (S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        // A candidate that exists but is not a usable regular file, such as a directory with the
        // program's name, changes the final error to EACCES while the search goes on.
        denied = true;
    }
    error = std::error_code(denied ? EACCES : ENOENT, std::system_category());
    return {};
}

} // namespace quelm::process::detail
