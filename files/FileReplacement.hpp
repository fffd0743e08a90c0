#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "app/ApplicationError.hpp"
#include "files/Descriptor.hpp"
#include "files/FileLock.hpp"
#include "files/TempFile.hpp"

namespace quelm::files {

/// What a replacement does with a symbolic link where the file stands.
enum class Links {
    Follow,  ///< replace the file that the link names (see followRootLinks); the link stays a link
    Replace, ///< put the new file where the link was; what it named stays
};

/// A file refused because a symbolic link on its way is one that someone
/// other than root could turn elsewhere. Exit code 1.
class RefusedLink : public quelm::ApplicationError {
public:
    explicit RefusedLink(const std::string& message) : quelm::ApplicationError(message, 1) {}
};

/// The file that `path` names once its symbolic links are followed, or
/// `path` itself when there are none on its way. A root run must not write
/// or read, through a link, a file that someone else chose: a link is
/// followed only when root controls the whole way, that is when "/", every
/// directory passed and every link are root's and none of the directories is
/// writable by group or others. Otherwise throws RefusedLink: "Can not write
/// the file '<path>': a link on its way is not followed, as '<entry>' is not
/// owned by root." (or "is writable by group or others").
std::string followRootLinks(const std::string& path);

/// Owner, group and permission bits of a written file.
struct FileMode {
    uid_t owner;
    gid_t group;
    mode_t bits;
};

/// One replacement of a file's whole content, the way every file the tool
/// writes is written. The new content goes into a temporary file beside the
/// file, is given its owner, group and bits through its descriptor, synced,
/// and renamed into place, so the file is the old one or the complete new
/// one, even if the run is killed. A file with several hard links, or one
/// that cannot be renamed over (a file bind-mounted into place: EBUSY or
/// EXDEV), is rewritten in place instead, guarded by a copy of its old
/// content (see commit).
///
/// The file's lock (FileLock) is held from construction to destruction, so
/// a caller's read-modify-write of it does not interleave with another run's.
/// Whatever fails, the file is left as it was and no temporary file remains,
/// except when a rewrite in place fails and cannot be undone (see commit).
/// Errors are quelm::ApplicationError with exit code 1.
class FileReplacement {
public:
    /// Waits for the file's lock; makes nothing yet.
    FileReplacement(const std::string& path, Links links);

    /// The path as given; messages name it.
    const std::string& path() const { return path_; }
    /// The file replaced: `path`, or with Links::Follow the file its links name.
    /// Read it without following a link (O_NOFOLLOW): one there now was put
    /// there after the check.
    const std::string& target() const { return target_; }

    /// The regular file now at the target; nothing when there is none, or
    /// when a link stands there that is to be replaced. Throws when anything
    /// else stands there, such as a directory or a FIFO: "Can not write the
    /// file '<path>': <reason>."
    std::optional<struct stat> existing() const;

    /// The temporary file, made on first use (as are the writes below), for
    /// a program that writes the content itself. Throws "Can not create
    /// temporary file for '<path>'." when it cannot be made.
    const std::string& temporaryPath();

    /// Appends to the new content.
    void write(const char* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    /// Appends `length` bytes of `fd` from `offset` (all up to its end when
    /// negative), leaving `fd`'s own position alone; `source` names it in
    /// messages. Returns the bytes appended.
    off_t copy(int fd, off_t offset, off_t length, const std::string& source);
    /// Appends the whole content of the file `source`.
    void copyFile(const std::string& source);

    /// Puts the new content in place, owned and moded as `mode` says. In
    /// place, signals wait until the file is whole again. A SIGKILL there
    /// cannot be held back: it can leave the file torn (the start of the new
    /// content over the old, or cut short), with the new content and a copy
    /// of the old one left beside it as `<file>.XXXXXX` files. When writing
    /// in place fails and putting the old content back fails too, the copy
    /// of the old content is kept beside the file and the error names it.
    void commit(const FileMode& mode);

private:
    int descriptor();
    void rewriteInPlace(const FileMode& mode);

    std::string path_;
    Links links_;
    std::string target_;
    FileLock lock_;
    TempFilePtr temp_;
    Descriptor out_;
};

/// For tests: makes every write into a file rewritten in place fail with
/// `error`, the putting back of its old content included; 0 ends that.
void failWritesInPlace(int error);

/// Replaces `destination` with a copy of `source`, as FileReplacement does.
void replaceFile(const std::string& source, const std::string& destination, const FileMode& mode, Links links);

} // namespace quelm::files
