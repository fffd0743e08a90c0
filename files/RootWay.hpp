#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace quelm::files {

/// An entry on a path that someone other than root can change: not owned by
/// root, or (unless it is a link, whose own mode means nothing) writable by
/// group or others.
struct Unsafe {
    boost::filesystem::path entry; ///< empty when only root controls it
    const char* why = "";          ///< "is not owned by root" or "is writable by group or others"

    explicit operator bool() const { return !entry.empty(); }
};

/// A path followed link by link from "/", as the kernel follows it, noting
/// who controls each step. A program that root runs, or a file that root
/// writes through a link, must not be something that anyone else can turn
/// elsewhere, neither by the link nor by a directory above it.
struct RootWay {
    /// Where the path leads, its links followed. When the walk stopped early,
    /// the entry it stopped at with the names not walked after it.
    boost::filesystem::path file;
    /// The entry whose status could not be read; empty when every one was.
    boost::filesystem::path failed;
    /// Why it could not be read: an errno value (ELOOP for too many links).
    int error = 0;
    /// The symbolic links followed.
    int links = 0;
    /// The first of "/", the directories passed and the links followed that
    /// someone other than root controls.
    Unsafe way;
    /// The same for the entry at the end of the path itself.
    Unsafe end;
};

/// Walks `path` (relative to the working directory when not absolute) and
/// reports who controls it; never throws for the file system's sake.
RootWay traceRootWay(const boost::filesystem::path& path);

} // namespace quelm::files
