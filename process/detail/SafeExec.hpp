#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include <memory>  // Boost.Process 1.74 uses it without including it

#include <boost/process/extend.hpp>

#include "process/detail/ProgramPath.hpp"

namespace quelm::process::detail {

/// Added to every launch of the run routines: the program is executed by
/// the path findProgram gives (argv[0] keeps the name as given), and the
/// descriptors the launch opened for its redirections do not outlive exec.
class SafeExec : public boost::process::extend::handler {
public:
    template <typename Executor>
    void on_setup(Executor& exec) {
        boost::process::extend::foreach_used_handle(exec, [](int fd) {
            if (fd > STDERR_FILENO) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        });
        // With SIGCHLD ignored the kernel would reap the child before the
        // run routine could wait for it.
        ::signal(SIGCHLD, SIG_DFL);

        std::error_code error;
        path_ = findProgram(exec.exe ? exec.exe : "", error);
        if (error) {
            exec.set_error(error, "program not found");
            return;
        }
        exec.exe = path_.c_str();
    }

private:
    std::string path_;
};

} // namespace quelm::process::detail
