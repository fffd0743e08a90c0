/*
 * Runs both close-on-exec sweeps on a freshly opened descriptor, which starts without the flag,
 * and expects the flag set afterwards and no error reported.
 */
#include "process/detail/CleanImpl.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using quelm::process::detail::CleanImpl;

namespace {

/// Both sweeps leave an open descriptor close-on-exec and report nothing.
TEST(CleanImpl, SweepsMarkOpenDescriptorsCloseOnExec) {
    for (auto sweep : {&CleanImpl::setCloseOnExec, &CleanImpl::setCloseOnExecEach}) {
        const int fd = ::open("/dev/null", O_RDONLY);
        // The sweeps start at 3, so the test needs a descriptor at 3 or above.
        ASSERT_GE(fd, 3);
        ASSERT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        int reports = 0;
        sweep([&](const std::error_code&, const std::string&) { ++reports; });
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(reports, 0);
        ::close(fd);
    }
}

} // namespace
