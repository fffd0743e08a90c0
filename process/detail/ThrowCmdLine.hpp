#pragma once

#include <string>
#include <system_error>

#include <boost/process/error.hpp>
#include <boost/process/exception.hpp>
#include <memory> // Boost.Process 1.74 uses it without including it

#include <boost/process/extend.hpp>

#include "process/detail/ChildGuard.hpp"
#include "process/detail/CmdLine.hpp"

namespace quelm::process::detail {

/// The error of a program that could not be started, raised by the launch
/// hooks and the run routines alone.
class LaunchError : public boost::process::process_error {
public:
    using boost::process::process_error::process_error;
};

/// Throws the launch error of a program that could not be started:
/// "failed on execve('NAME', ...)" whatever call failed, with the error
/// code of the failing call.
[[noreturn]] void throwLaunchError(const std::string& name, const std::error_code& error);

/// Launch hook of the programs the tool trusts: a failed launch raises
/// boost::process::process_error naming the program.
class ThrowCmdLine : public boost::process::extend::handler {
public:
    template <typename Executor>
    void on_error(Executor& exec, const std::error_code& error) const {
        // A child that failed before its program ran is still ours to reap.
        if (exec.pid > 0) killAndReap(exec.pid);
        const char* name = launchName(exec);
        throwLaunchError(name ? name : "???...", error);
    }
};

} // namespace quelm::process::detail

namespace boost::process::detail {
/// Boost reports launch errors through on_error only when the launch holds
/// an error handler; otherwise it throws its own wording.
template <>
struct is_error_handler<quelm::process::detail::ThrowCmdLine> : std::true_type {};
} // namespace boost::process::detail
