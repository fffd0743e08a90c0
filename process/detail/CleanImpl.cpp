/*
 * Implements the sweep run in the child before exec: close_range marks every descriptor from 3 up
 * at once, and where that call is not available or fails, each descriptor below getdtablesize() is
 * marked with fcntl.
 */
#include "process/detail/CleanImpl.hpp"

#include <fcntl.h>
#include <sys/syscall.h>

#include <cerrno>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace quelm::process::detail {

void CleanImpl::setCloseOnExec(const ErrorCallback& callback) {
#ifdef SYS_close_range
    // One call instead of up to getdtablesize() of them, where the kernel can.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    setCloseOnExecEach(callback);
}

void CleanImpl::setCloseOnExecEach(const ErrorCallback& callback) {
    const int end = ::getdtablesize();
    for (int fd = 3; fd < end; ++fd) {
        errno = 0;
        // EBADF only means the descriptor is not open, so it is skipped; any other error is
        // reported once and ends the sweep.
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) == -1 && errno != EBADF) {
            callback(std::error_code(errno, std::system_category()), "fcntl failed.");
            return;
        }
    }
}

void CleanImpl::cleanEnvironment(char** /*environment*/, const ErrorCallback& /*callback*/) {}

} // namespace quelm::process::detail
