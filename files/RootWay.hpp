#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

#include "files/RegularFile.hpp"

namespace quelm::files {

/// An entry on a path that someone other than root can change.
struct Unsafe {
    boost::filesystem::path entry; ///< empty when only root controls it
    const char* why = "";          ///< "is not owned by root", "is writable by group or others", ...

    explicit operator bool() const { return !entry.empty(); }
};

/// How a walk judges the entries it passes.
enum class Rule {
    /// For a program that root runs: "/", every directory passed, every link
    /// followed and the program itself are root's, and none of them but the
    /// links is writable by group or others.
    Program,
    /// For a file that root reads in order to rewrite it, writes, locks or
    /// creates: "/", every directory on the way to the file's directory and
    /// every link followed are root's (or the running user's), and no
    /// directory is writable by group or others, with two exceptions that
    /// give no one else a way in. A directory writable by its group counts as
    /// root's when that group is root (gid 0), as careful log rotation
    /// judges, and its access ACL lets no other user or group write: its
    /// group bits are then only the ACL's mask. A sticky directory (as /tmp)
    /// counts as root's when the next entry on the way is root's: others may
    /// add names there but cannot rename or remove that entry. When that
    /// entry is someone else's, it is the one refused, even the file itself;
    /// otherwise the file itself is not judged.
    File,
    /// For a directory in which root, or a program root runs, makes and
    /// replaces names: as File for a name that stands nowhere yet, so the
    /// directory itself is judged too, and a sticky one does not count.
    Directory,
};

/// What is done with a symbolic link where the file itself stands.
enum class Links {
    Follow,  ///< the link is followed, and the file it names is the one
    Replace, ///< the link is the file: a new file takes its place
};

/// A path followed link by link from "/", as the kernel follows it, noting
/// who controls each step. A program that root runs, or a file that root
/// writes, must not be something that anyone else can turn elsewhere,
/// neither by a link nor by a directory above it.
struct RootWay {
    /// Where the path leads, its links followed. When the walk stopped early,
    /// the entry it stopped at with the names not walked after it.
    boost::filesystem::path file;
    /// The entry whose status could not be read; empty when every one was.
    boost::filesystem::path failed;
    /// Why the walk stopped: an errno value (ELOOP for too many links,
    /// ENOTDIR for "." or ".." after something that is not a directory).
    int error = 0;
    /// The symbolic links followed.
    int links = 0;
    /// Of those, the ones followed where someone other than root controls
    /// the way: at `way` or after it.
    int othersLinks = 0;
    /// The first entry on the way that someone other than root controls.
    Unsafe way;
    /// Rule::Program only: the same for the entry at the end of the path.
    Unsafe end;
};

/// Walks `path` (relative to the working directory when not absolute) and
/// judges it by `rule`; a link at the end is handled as `last` says. Never
/// throws for the file system's sake.
RootWay traceRootWay(const boost::filesystem::path& path, Rule rule = Rule::Program, Links last = Links::Follow);

/// Why a way is refused, for a message: "'<entry>' on its way <why>", or, when
/// a symbolic link was followed on it, "a link on its way is not followed, as
/// '<entry>' <why>"; empty when only root controls it.
std::string refusal(const RootWay& way);

/// A file that root does not touch because others could reach what root
/// would write: through the way to it (RefusedWay), or, for a file rewritten
/// in place, as its owner or as readers the new content is not for; or
/// because what stands there is no regular file, which a program root runs
/// would block on or replace. Exit code 1.
class RefusedFile : public FileError {
public:
    RefusedFile(const std::string& message, const std::string& reason) : FileError(message, reason) {}
};

/// A file refused because someone other than root could change the way to
/// it.
class RefusedWay : public RefusedFile {
public:
    /// `reason` as refusal() says it.
    RefusedWay(const std::string& message, const std::string& reason) : RefusedFile(message, reason) {}
};

/// What root is about to do with a file, in the words of its refusal.
enum class Use { Read, Write, Remove };

namespace detail {

/// "Can not read the file '<path>': <reason>." (or "write", "remove", as
/// `use` says).
std::string cannot(Use use, const std::string& path, const std::string& reason);

/// Holds a file to Rule::File before anything of it is read, written, locked,
/// created or removed; for the doors of this library (RootFile.hpp,
/// FileReplacement.hpp), which every such use goes through. Returns the file
/// that `path` names (its links followed as `links` says), or `path` itself
/// when no link was followed. Throws RefusedWay: "Can not write the file
/// '<path>': " (or "read", "remove") and the refusal; and FileError for too
/// many links. Any other failure to read the
/// way is met again, and reported, when the file is opened.
std::string requireRootWay(const std::string& path, Links links, Use use = Use::Write);

/// Throws as requireRootWay does for `way`, traced for `path`: RefusedWay
/// when `refused`, FileError when the walk met too many links.
void refuseWay(const RootWay& way, bool refused, const std::string& path, Use use);

} // namespace detail

} // namespace quelm::files
