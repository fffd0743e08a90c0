#pragma once

#include <string>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/process/args.hpp>
#include <boost/process/async.hpp>
#include <boost/process/child.hpp>
#include <boost/process/exe.hpp>
#include <boost/process/io.hpp>
#include <boost/process/posix.hpp>

#include "process/ExitCodeError.hpp"
#include "process/detail/ChildGuard.hpp"
#include "process/detail/CmdLine.hpp"
#include "process/detail/NotTrusted.hpp"
#include "process/detail/SafeExec.hpp"
#include "process/detail/ThrowCmdLine.hpp"

/// Running other programs from an argument vector, never through a shell.
/// Launch options are Boost.Process properties; pass one launch hook
/// (detail::ThrowCmdLine or detail::NotTrusted) so that a program that
/// cannot be started raises "failed on execve('...', ...)".

namespace quelm::process {

namespace detail {

/// Starts argv[0] (see findProgram) with the rest of argv as arguments and
/// SIGCHLD at its default disposition. name becomes the program as given
/// once the launch succeeded.
template <typename... Options>
boost::process::child launch(std::string& name, const std::vector<std::string>& argv,
                             Options&&... options) {
    if (argv.empty()) throwLaunchError("???...", std::make_error_code(std::errc::no_such_file_or_directory));
    // exe and args given apart: Boost splits a lone command at blanks.
    return boost::process::child(
        boost::process::exe = argv.front(),
        boost::process::args = std::vector<std::string>(argv.begin() + 1, argv.end()), SafeExec(),
        CmdLine(name), std::forward<Options>(options)..., boost::process::posix::sig.dfl());
}

/// Starts argv as launch does and waits for it to end. Returns its exit
/// status, or -1 when no child process came into being.
template <typename... Options>
int launchAndWait(std::string& name, const std::vector<std::string>& argv, Options&&... options) {
    ChildGuard child(launch(name, argv, std::forward<Options>(options)...));
    return child.valid() ? child.wait() : -1;
}

template <typename Option>
void releasePipe(Option&) {}

template <int P1, int P2, typename T>
void releasePipe(boost::process::detail::posix::async_out_future<P1, P2, T>& output) {
    output.pipe.reset();
}

/// An output redirection into a future keeps its pipe, which belongs to the
/// run's event loop, when the launch fails; the pipe must go before the
/// loop does, not with the caller's redirection object.
template <typename... Options>
class PipeRelease {
public:
    explicit PipeRelease(Options&... options) : options_(options...) {}
    ~PipeRelease() {
        std::apply([](auto&... options) { (releasePipe(options), ...); }, options_);
    }
    PipeRelease(const PipeRelease&) = delete;
    PipeRelease& operator=(const PipeRelease&) = delete;

private:
    std::tuple<Options&...> options_;
};

/// Throws ExitCodeError for a non-zero exit status.
void checkExitCode(const std::string& name, int exitCode);

} // namespace detail

/// Runs executable with arguments while its standard output is read to its
/// end into the caller's future (boost::process::std_out > future), then
/// waits for it. Throws ExitCodeError unless it exits with 0.
template <typename... Options>
void runAndCapture(const std::string& executable, const std::vector<std::string>& arguments,
                   Options&&... options) {
    std::string name = "???";
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    boost::asio::io_context events;
    int exitCode = -1;
    {
        const detail::PipeRelease<std::remove_reference_t<Options>...> release(options...);
        detail::ChildGuard child(detail::launch(name, argv, events, options...));
        if (child.valid()) {
            // The only work is reading the output; it ends at end of file.
            events.run();
            exitCode = child.wait();
        }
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
