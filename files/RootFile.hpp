#pragma once

#include <string>

#include "files/RegularFile.hpp"
#include "files/RootWay.hpp"

namespace quelm::files {

/// The doors through which root reads a file in order to apply what it
/// holds, reads a file the administrator named, appends to a log, removes a
/// file, or lets a program make names in a directory. Each holds the way to
/// Rule::File first (see RootWay.hpp), so nothing is opened, removed or run
/// on a way that someone other than root could turn; a file the
/// administrator named is read there too, but never through a link that
/// someone else could turn. A file that root rewrites goes through
/// FileReplacement, which does the same.

/// Opens the file at `path` for reading. With Links::Follow the links on
/// the way and at the end are followed where root controls them; with
/// Links::Replace a link at `path` itself is not read ("it is a symbolic
/// link"). Throws RefusedWay ("Can not read the file '<path>': <refusal>.",
/// or "write" with Use::Write, for a file read in order to rewrite it) and
/// FileError for too many links; any other failure, a missing file
/// included, comes back in the result.
RegularFile openRootFile(const std::string& path, Links links, Use use = Use::Read);

/// Opens for reading a file that the administrator named (a certificate to
/// install, say), which may be another user's own: where someone other than
/// root controls the way, the file is still read, but no symbolic link is
/// followed there, neither on the way nor at the file itself (root's links
/// before that part are). The way found is then opened entry by entry, each
/// from the one before it and no link followed, so a link put there since is
/// refused too. Throws RefusedWay ("Can not read the file '<path>':
/// <refusal>.") and FileError for too many links; any other failure, a
/// missing file or one at the end that is not regular included, comes back in
/// the result.
RegularFile openGivenFile(const std::string& path);

/// Before a library below this one opens `path` by name in order to append
/// to it or create it (a log file), a symbolic link at `path` itself not
/// followed: the name to open. Throws RefusedWay ("Can not write the file
/// '<path>': <refusal>.") unless only root controls the way to it, and
/// FileError for too many links. With root alone in control, no one else can
/// turn the name elsewhere before it is opened.
std::string requireRootFile(const std::string& path);

/// Before a program that root runs reads the file at `path` and puts a new
/// one in its place by name: throws RefusedWay unless only root controls the
/// way to it (links followed where root controls them), and RefusedFile
/// ("Can not write the file '<path>': not a regular file.") unless a regular
/// file or nothing stands there, a FIFO blocking the program and a device
/// being replaced. The type is learnt without opening the file.
void requireReplaceableFile(const std::string& path);

/// Removes the file or symbolic link at `path` (a link is removed, never
/// followed) by its name in its directory, opened once. False when nothing
/// stood there. Throws RefusedWay ("Can not remove the file '<path>':
/// <refusal>.") and FileError for anything else, a directory there included.
bool removeRootFile(const std::string& path);

/// Before a program that root runs makes or replaces names in `dir`: throws
/// RefusedWay ("Can not write in the directory '<dir>': <refusal>.") unless
/// only root controls the way to it, the directory itself included.
void requireRootDirectory(const std::string& dir);

} // namespace quelm::files
