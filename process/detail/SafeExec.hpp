#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <memory> // Boost.Process 1.74 uses it without including it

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

        const std::string name = exec.exe ? exec.exe : "";
        std::error_code error;
        path_ = findProgram(name, error);
        if (error) {
            exec.set_error(error, "program not found");
            return;
        }
        exec.exe = path_.c_str();
        if (name.find('/') == std::string::npos) {
            // Made here: the child should only have to call execve.
            shellArgv_ = {const_cast<char*>(kShell), path_.data()};
            for (char* const* arg = exec.cmd_line ? exec.cmd_line + 1 : nullptr; arg && *arg; ++arg)
                shellArgv_.push_back(*arg);
            shellArgv_.push_back(nullptr);
        }
    }

    /// As execvpe does, a program found in PATH that the kernel cannot
    /// execute by itself (a script without a "#!" line) is run by the shell.
    template <typename Executor>
    void on_exec_error(Executor& exec, const std::error_code& error) {
        if (error.value() == ENOEXEC && !shellArgv_.empty()) ::execve(kShell, shellArgv_.data(), exec.env);
    }

private:
    static constexpr const char* kShell = "/bin/sh";

    std::string path_;
    std::vector<char*> shellArgv_;
};

} // namespace quelm::process::detail
