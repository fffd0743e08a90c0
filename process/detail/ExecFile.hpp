#pragma once

#include <string>
#include <utility>

#include <memory> // Boost.Process 1.74 uses it without including it

#include <boost/process/extend.hpp>

namespace quelm::process::detail {

/// Launch property that executes the file at path (a path holding a slash)
/// in place of the program the argument vector names; argv[0] stays as
/// given. For a file the caller has checked: looking the name up again at
/// launch could lead somewhere else by then.
class ExecFile : public boost::process::extend::handler {
public:
    explicit ExecFile(std::string path) : path_(std::move(path)) {}

    template <typename Executor>
    void on_setup(Executor& exec) const {
        exec.exe = path_.c_str();
    }

private:
    std::string path_;
};

} // namespace quelm::process::detail
