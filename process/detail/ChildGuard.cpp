#include "process/detail/ChildGuard.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include <boost/process/exception.hpp>

#include "process/ChildHook.hpp"

namespace quelm::process::detail {

namespace {

/// Waits for the child to end without reaping it, then tells the hook, so
/// that the hook never holds a pid that may already belong to another process.
void reportEnd(pid_t pid) noexcept {
    const ChildHook hook = childHook();
    if (!hook) return;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {}
    hook(pid, false);
}

} // namespace

int waitForExit(pid_t pid) {
    reportEnd(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            throw boost::process::process_error(std::error_code(errno, std::system_category()), "waitpid(2) failed");
    }
    if (WIFSIGNALED(status))
        throw boost::process::process_error(std::error_code(0, std::system_category()),
                                            "process terminated due to receipt of a signal");
    return WEXITSTATUS(status);
}

void killAndReap(pid_t pid) noexcept {
    ::kill(pid, SIGKILL);
    reportEnd(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {}
}

ChildGuard::~ChildGuard() {
    if (!waited_ && child_.valid()) killAndReap(child_.id());
    // Boost's own clean-up would wait again for a pid that may be reused.
    child_.detach();
}

int ChildGuard::wait() {
    // Once waited for, the child is reaped or beyond reach: never kill it.
    waited_ = true;
    return waitForExit(child_.id());
}

} // namespace quelm::process::detail
