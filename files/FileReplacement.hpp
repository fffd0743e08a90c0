#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/Descriptor.hpp"
#include "files/FileLock.hpp"
#include "files/RootWay.hpp"
#include "files/TempFile.hpp"

namespace quelm::files {

/// Whose rights a written file's access ACL keeps.
enum class Acl {
    /// The old file's: its named users and groups, and its owning group's
    /// own entry, as they were, the bits setting only the mask, as `sed -i`
    /// keeps them. A new file has what its directory gives it.
    Kept,
    /// None but what the bits grant: no named user or group, whatever the
    /// old file or the directory had. For a private key.
    ModeOnly,
};

/// Owner, group, permission bits and ACL of a written file.
struct FileMode {
    uid_t owner;
    gid_t group;
    mode_t bits;
    Acl acl;
};

/// One replacement of a file's whole content, the way every file the tool
/// writes is written. The new content goes into a temporary file beside the
/// file, written only through the descriptor that made it, is given its
/// owner, group and bits through that descriptor, synced, and renamed into
/// place, so the file is the old one or the complete new one, even if the
/// run is killed. A file with several hard links, or one that cannot be
/// renamed over (a file bind-mounted into place: EBUSY or EXDEV), is
/// rewritten in place instead, guarded by a copy of its old content (see
/// commit).
///
/// Only root may control the way to the file (requireRootWay), so the steps
/// by name (the rename, the removal of a temporary file) cannot be turned
/// elsewhere. The file's lock (FileLock) is held from construction to
/// destruction, so a caller's read-modify-write of it does not interleave
/// with another run's. Whatever fails, the file is left as it was and no
/// temporary file remains, except when a rewrite in place fails and cannot
/// be undone (see commit). Errors are quelm::ApplicationError with exit code 1.
class FileReplacement {
public:
    /// Refuses the file (RefusedWay) unless only root controls the way to it,
    /// before anything is locked, read or made; then waits for its lock.
    FileReplacement(const std::string& path, Links links);

    /// The path as given; messages name it.
    const std::string& path() const { return path_; }
    /// The file replaced: `path`, or the file its links name (Links::Follow).
    const std::string& target() const { return target_; }

    /// The regular file now at the target, and its status; null when there
    /// is none, or when a link stands there that is to be replaced. It is
    /// opened once, for reading, without following a link (one there now was
    /// put there after the check) and without waiting, so that a FIFO never
    /// blocks the run, and judged by fstat. Throws when anything else stands
    /// there: "Can not write the file '<path>': <reason>." ("read" with
    /// Use::Read). Later calls give what the first one found.
    const struct stat* existing(Use use = Use::Write);
    /// The descriptor of that file, at its start; -1 when there is none.
    int existingDescriptor() const { return in_.get(); }

    /// The temporary file's descriptor, made on first use (as are the writes
    /// below), for a program that writes the content itself as its standard
    /// output. Throws "Can not create temporary file for '<path>': <reason>."
    /// when it cannot be made.
    int output();

    /// Appends to the new content.
    void write(const char* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    /// Appends `length` bytes of `fd` from `offset` (all up to its end when
    /// negative), leaving `fd`'s own position alone; `source` names it in
    /// messages. Returns the bytes appended.
    off_t copy(int fd, off_t offset, off_t length, const std::string& source);
    /// Appends the whole content of the regular file `source`, opened once,
    /// without following a link or waiting on a FIFO; returns its status.
    struct stat copyFile(const std::string& source);

    /// Puts the new content in place, owned and moded as `mode` says. A file
    /// system without ACLs takes the bits alone. In place, only the file that
    /// was read is rewritten (device and inode compared), and nothing reaches
    /// those who may hold it open already and are not to have it: a file is
    /// never given a new owner or group ("Can not write the file '<path>': it
    /// has other hard links and would change owner.", or "it can only be
    /// rewritten in place and would change owner"), nor content that its
    /// group, others or named users or groups of its ACL may read now and may
    /// not read after. These are RefusedFile, with nothing changed. In place,
    /// signals wait until the file is whole again. A SIGKILL there cannot be
    /// held back: it can leave the file torn (the start of the new content
    /// over the old, or cut short), with the new content and a copy of the
    /// old one left beside it as `<file>.XXXXXX` files. When writing in place
    /// fails and putting the old content back fails too, the copy of the old
    /// content is kept beside the file and the error names it.
    void commit(const FileMode& mode);

private:
    void rewriteInPlace(const FileMode& mode);

    std::string path_;
    Links links_;
    std::string target_;
    FileLock lock_;
    TempFilePtr temp_;
    Descriptor out_;
    bool opened_ = false; ///< existing() has looked
    Descriptor in_;       ///< the file found there, if any
    struct stat old_ {};  ///< and its status
};

/// Replaces `destination` with a copy of `source`, as FileReplacement does.
void replaceFile(const std::string& source, const std::string& destination, const FileMode& mode, Links links);

} // namespace quelm::files
