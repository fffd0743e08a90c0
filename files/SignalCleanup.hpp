#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace quelm::files {

/// What an interrupted run leaves behind: nothing it can help. On SIGINT,
/// SIGTERM or SIGHUP the handler removes every registered file (temporary
/// files not yet renamed into place, lock files that no other run holds),
/// ends every program the run started that still runs, and then lets the
/// signal end the process as it would have without the handler, so the
/// caller sees the usual status. The handler only reads slots prepared in
/// advance and calls unlink, flock, fstat, lstat, kill and waitpid. A signal
/// that was ignored when the handlers were installed stays ignored.

/// Installs the handlers, and ignores SIGXFSZ, so that a write beyond the
/// file size limit fails (EFBIG) like any other failed write, in the run and
/// in the programs it starts. Safe to call more than once.
void installSignalCleanup();

/// Notes that the program `pid` runs (`running` true) or has ended, so that
/// a signal ends it first. The program that starts children hands this to
/// its process library.
void watchChild(pid_t pid, bool running) noexcept;

/// Registers a file for removal on a signal, on behalf of `owner`, which
/// calls unregisterCleanup once the file is gone, or before it is renamed
/// into place.
/// Installs the handlers on first use.
void registerCleanup(const std::string& path, const void* owner);

/// Registers the lock file `path`, open as `fd`, for removal on a signal, on
/// behalf of `owner`, from before the lock is taken: the handler removes it
/// only when no other run holds it (it takes it first) and the name still
/// leads to it, since a run that waits must not remove the lock another
/// holds.
void registerLockCleanup(const std::string& path, int fd, const void* owner);

/// Forgets the file registered on behalf of `owner`, if any. Never throws.
void unregisterCleanup(const void* owner) noexcept;

/// Holds SIGINT, SIGTERM and SIGHUP back while it lives, for a step that
/// must not be cut short by them (a file rewritten in place); a signal that
/// came meanwhile is handled when it ends.
class SignalBlock {
public:
    SignalBlock() noexcept;
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_{};
    bool blocked_ = false;
};

} // namespace quelm::files
