#include "process/detail/ChildGuard.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include <boost/process/exception.hpp>

namespace quelm::process::detail {

int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            throw boost::process::process_error(std::error_code(errno, std::system_category()),
                                                "waitpid(2) failed");
    }
    if (WIFSIGNALED(status))
        throw boost::process::process_error(std::error_code(0, std::system_category()),
                                            "process terminated due to receipt of a signal");
    return WEXITSTATUS(status);
}

void killAndReap(pid_t pid) noexcept {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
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
