#pragma once

#include <sys/types.h>

#include <boost/process/child.hpp>

namespace quelm::process::detail {

/// Waits for a child to end, repeating the wait when a signal interrupts it.
/// Returns its exit status; a child killed by a signal raises
/// boost::process::process_error, as does a failing wait.
int waitForExit(pid_t pid);

/// Kills a child that must not outlive its launch and reaps it.
void killAndReap(pid_t pid) noexcept;

/// Owns a started child until it has been waited for. A child still running
/// when the guard goes away (an error left the run early) is killed and
/// reaped, so no run leaves a process or a zombie behind.
class ChildGuard {
public:
    explicit ChildGuard(boost::process::child&& child) : child_(std::move(child)) {}
    ~ChildGuard();
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    /// False when no child process came into being.
    bool valid() const { return child_.valid(); }
    /// Waits for the child; see waitForExit.
    int wait();

private:
    boost::process::child child_;
    bool waited_ = false;
};

} // namespace quelm::process::detail
