#pragma once

#include <memory> // Boost.Process 1.74 uses it without including it
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/process/args.hpp>
#include <boost/process/child.hpp>
#include <boost/process/exe.hpp>
#include <boost/process/posix.hpp>

#include "process/detail/ChildGuard.hpp"
#include "process/detail/ChildStart.hpp"
#include "process/detail/CmdLine.hpp"
#include "process/detail/SafeExec.hpp"
#include "process/detail/ThrowCmdLine.hpp"

namespace quelm::process::detail {

/// Starts argv[0] (see findProgram) with the rest of argv as arguments and
/// SIGCHLD at its default disposition. name becomes the program as given
/// once the launch succeeded. The child hook, when set, learns of the child
/// before any signal handler can run.
template <typename... Options>
boost::process::child launch(std::string& name, const std::vector<std::string>& argv, Options&&... options) {
    // Boost reads past an empty vector or an empty program name.
    if (argv.empty() || argv.front().empty())
        throwLaunchError(argv.empty() ? "???..." : "", std::make_error_code(std::errc::no_such_file_or_directory));
    const ChildStart start;
    // exe and args given apart: Boost splits a lone command at blanks.
    // SafeExec comes after the caller's options: once a setup step reports
    // an error Boost skips the later setups but still calls every error
    // hook, and the output future's hook needs the pipe its setup makes.
    boost::process::child child(boost::process::exe = argv.front(),
                                boost::process::args = std::vector<std::string>(argv.begin() + 1, argv.end()),
                                start.inChild(), CmdLine(name), std::forward<Options>(options)..., SafeExec(),
                                boost::process::posix::sig.dfl());
    start.started(child);
    return child;
}

/// Starts argv as launch does and waits for it to end. Returns its exit
/// status, or -1 when no child process came into being.
template <typename... Options>
int launchAndWait(std::string& name, const std::vector<std::string>& argv, Options&&... options) {
    ChildGuard child(launch(name, argv, std::forward<Options>(options)...));
    return child.valid() ? child.wait() : -1;
}

} // namespace quelm::process::detail
