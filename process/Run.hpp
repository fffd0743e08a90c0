#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/process/async.hpp>
#include <boost/process/io.hpp>

#include "process/ExitCodeError.hpp"
#include "process/detail/Launch.hpp"
#include "process/detail/NotTrusted.hpp"
#include "process/detail/PipeRelease.hpp"
#include "process/detail/ThrowCmdLine.hpp"

/// Running other programs from an argument vector, never through a shell.
/// Launch options are Boost.Process properties; pass one launch hook
/// (detail::ThrowCmdLine or detail::NotTrusted) so that a program that
/// cannot be started raises "failed on execve('...', ...)", as one does that
/// cannot be started for want of a descriptor.

namespace quelm::process {

namespace detail {

/// Throws ExitCodeError for a non-zero exit status.
void checkExitCode(const std::string& name, int exitCode);

} // namespace detail

/// Runs executable with arguments while its standard output is read to its
/// end into the caller's future (boost::process::std_out > future), then
/// waits for it. Throws ExitCodeError unless it exits with 0.
template <typename... Options>
void runAndCapture(const std::string& executable, const std::vector<std::string>& arguments, Options&&... options) {
    std::string name = "???";
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A step of the start: the event loop needs descriptors of its own.
    std::optional<boost::asio::io_context> events;
    detail::starting(executable, [&events] { events.emplace(); });
    int exitCode = -1;
    {
        const detail::PipeRelease<std::remove_reference_t<Options>...> release(options...);
        detail::ChildGuard child(detail::launch(name, argv, *events, options...));
        // The only work is reading the output; it ends at end of file.
        events->run();
        exitCode = child.wait();
    }
    detail::checkExitCode(name, exitCode);
}

/// Runs the program named by arguments[0] (searched in PATH when the name
/// holds no slash) and waits for it. Throws ExitCodeError unless it exits
/// with 0.
template <typename... Options>
void runAndWait(const std::vector<std::string>& arguments, Options&&... options) {
    std::string name = "???";
    const int exitCode = detail::launchAndWait(name, arguments, std::forward<Options>(options)...);
    detail::checkExitCode(name, exitCode);
}

} // namespace quelm::process
