#pragma once

#include <string>

#include <memory> // Boost.Process 1.74 uses it without including it

#include <boost/process/extend.hpp>

namespace quelm::process::detail {

/// The program of a launch as the caller named it, or null before the
/// command line is set up. argv[0] is the executable given (or the first
/// argument), while exec.exe may already be the path found in PATH.
template <typename Executor>
const char* launchName(const Executor& exec) {
    if (exec.cmd_line && exec.cmd_line[0]) return exec.cmd_line[0];
    return exec.exe;
}

/// Records the program of a successful launch into a name that the run
/// routine owns, so that its errors can name the program.
class CmdLine : public boost::process::extend::handler {
public:
    explicit CmdLine(std::string& name) : name_(name) {}

    template <typename Executor>
    void on_success(Executor& exec) const {
        if (const char* name = launchName(exec)) name_ = name;
    }

private:
    std::string& name_;
};

} // namespace quelm::process::detail
