#pragma once

#include <string>

namespace quelm::files {

/// Serializes the read-modify-write of one file across processes: runs that
/// update the same file take turns, each waiting for the one before (a turn
/// is never skipped). The lock is a file in kLockDir named after the file to
/// update; it exists while runs hold it or wait for it, and the run that
/// lets go of it removes it, as does SIGINT, SIGTERM or SIGHUP (see
/// SignalCleanup.hpp). A run killed by SIGKILL can leave one behind, which
/// is harmless: the next run takes it and removes it.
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

    /// The lock file of `path`: one name for every spelling of the path that
    /// leads through the same directory.
    static std::string lockPath(const std::string& path);

private:
    std::string name_;
    int fd_ = -1;
};

} // namespace quelm::files
