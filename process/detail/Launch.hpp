#pragma once

#include <cerrno>
#include <memory> // Boost.Process 1.74 uses it without including it
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/process/args.hpp>
#include <boost/process/child.hpp>
#include <boost/process/exe.hpp>
#include <boost/process/posix.hpp>
#include <boost/system/system_error.hpp>

#include "process/detail/ChildGuard.hpp"
#include "process/detail/ChildStart.hpp"
#include "process/detail/CmdLine.hpp"
#include "process/detail/SafeExec.hpp"
#include "process/detail/ThrowCmdLine.hpp"

namespace quelm::process::detail {

/// Runs `step`, a step of starting `program`, and raises a system error it
/// meets as the launch error naming the program: where Boost.Process and
/// Asio cannot make descriptors of their own (the event loop, its signal
/// pipe, an output pipe) they throw their own errors past the launch hooks.
template <typename Step>
auto starting(const std::string& program, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const LaunchError&) {
        throw;
    } catch (const std::system_error& e) {
        throwLaunchError(program, e.code());
    } catch (const boost::system::system_error& e) {
        throwLaunchError(program, std::error_code(e.code().value(), std::system_category()));
    }
}

/// Starts argv[0] (see findProgram) with the rest of argv as arguments and
/// SIGCHLD at its default disposition; a program that cannot be started
/// raises the launch error naming it. name becomes the program as given once
/// the launch succeeded. The child hook, when set, learns of the child before
/// any signal handler can run.
template <typename... Options>
boost::process::child launch(std::string& name, const std::vector<std::string>& argv, Options&&... options) {
    // Boost reads past an empty vector or an empty program name.
    if (argv.empty() || argv.front().empty())
        throwLaunchError(argv.empty() ? "???..." : "", std::make_error_code(std::errc::no_such_file_or_directory));
    const ChildStart start;
    boost::process::child child = starting(argv.front(), [&] {
        // exe and args given apart: Boost splits a lone command at blanks.
        // SafeExec comes after the caller's options: once a setup step
        // reports an error Boost skips the later setups but still calls
        // every error hook, and the output future's hook needs the pipe its
        // setup makes.
        boost::process::child started(boost::process::exe = argv.front(),
                                      boost::process::args = std::vector<std::string>(argv.begin() + 1, argv.end()),
                                      start.inChild(), CmdLine(name), std::forward<Options>(options)..., SafeExec(),
                                      boost::process::posix::sig.dfl());
        // Boost gives no child and calls no hook only when the pipe through
        // which a child reports its errors cannot be made: pipe(2) found no
        // descriptor free, in the process (EMFILE) or the system (ENFILE).
        if (!started.valid())
            throwLaunchError(argv.front(), std::error_code(errno == ENFILE ? ENFILE : EMFILE, std::system_category()));
        return started;
    });
    start.started(child);
    return child;
}

/// Starts argv as launch does and waits for it to end. Returns its exit
/// status.
template <typename... Options>
int launchAndWait(std::string& name, const std::vector<std::string>& argv, Options&&... options) {
    ChildGuard child(launch(name, argv, std::forward<Options>(options)...));
    return child.wait();
}

} // namespace quelm::process::detail
