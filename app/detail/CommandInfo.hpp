#pragma once

#include <string>

namespace quelm::app::detail {

/// One entry of the external-command directory on its way to becoming a
/// command: its file name split into the command's names, and whether the
/// file may be run. Each check logs why it refuses an entry.
struct CommandInfo {
    CommandInfo(const std::string& appName, const std::string& separator, std::string path, std::string fileName);

    /// Derives the names from the file name: the application name, the
    /// separator and a command part that gives a letter, a long name or both.
    bool parseName();
    /// Asks the parser whether the names are acceptable.
    bool checkNames() const;
    /// Accepts an executable regular file that only root can change, and
    /// that only root can swap for another: every link on the way to it and
    /// every directory above each of them is root's too. Sets program.
    /// Throws boost::filesystem::filesystem_error when the path cannot be
    /// resolved.
    bool checkFile();

    const std::string& appName;
    const std::string& separator;
    std::string path;
    std::string fileName;
    std::string commandPart;
    char shortName = 0;
    std::string longName;
    /// The file that checkFile checked, at the end of path's links: what
    /// runs, so that a link changed later cannot change what runs.
    std::string program;

private:
    void skip(const std::string& reason) const;
};

} // namespace quelm::app::detail
