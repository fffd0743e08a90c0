#pragma once

#include <string>

namespace quelm::files {

/// Serializes the read-modify-write of one file across processes: runs that
/// update the same file take turns, each waiting for the one before (a turn
/// is never skipped), whichever of its names they use. The lock is a file in
/// kLockDir named after the file's device and inode, or, while it does not
/// exist, after its directory and name; once it is ours, the run takes the
/// lock of what the path names then, should that have changed while it waited
/// (the run before made or replaced the file), so that only the holder of
/// that lock writes it. A lock file exists while runs hold it or wait for it,
/// and the run that lets go of it removes it, as does SIGINT, SIGTERM or
/// SIGHUP (see SignalCleanup.hpp). A run killed by SIGKILL can leave one
/// behind, which is harmless: the next run takes it and removes it.
///
/// kLockDir lies directly in /run, where only root can make names, so that
/// no user can make it first and keep every run from writing.
class FileLock {
public:
    static constexpr const char* kLockDir = "/run/gavrel";

    /// Waits until the lock of `path` is ours. Throws quelm::ApplicationError
    /// (exit code 1) when the lock cannot be taken at all.
    explicit FileLock(const std::string& path);
    /// Removes the lock file and lets the next run in.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// The lock file of what `path` names now: "inode-<device>-<inode>.lock"
    /// for every name of a file that exists (a symbolic link there is the
    /// file), and, for one that does not, one name for every spelling of the
    /// path that leads through the same directory.
    static std::string lockPath(const std::string& path);

private:
    std::string name_;
    int fd_ = -1;
};

} // namespace quelm::files
