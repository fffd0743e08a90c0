#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>

#include <unistd.h>

#include <memory> // Boost.Process 1.74 uses it without including it

#include <boost/process/extend.hpp>

namespace quelm::process::detail {

/// Child-side clean-up before a program that should see nothing of the tool
/// but its standard streams is executed.
class CleanImpl : public boost::process::extend::handler {
public:
    using ErrorCallback = std::function<void(const std::error_code&, const std::string&)>;

    /// Marks every descriptor from 3 up close-on-exec, so the program keeps
    /// only descriptors 0, 1 and 2.
    static void setCloseOnExec(const ErrorCallback& callback);
    /// The one-by-one sweep up to getdtablesize(), for kernels without
    /// close_range.
    static void setCloseOnExecEach(const ErrorCallback& callback);
    /// The program gets the tool's environment unchanged.
    static void cleanEnvironment(char** environment, const ErrorCallback& callback);

    template <typename Executor>
    void on_exec_setup(Executor& exec) const {
        bool failed = false;
        const ErrorCallback report = [&](const std::error_code& error, const std::string& what) {
            failed = true;
            exec.set_error(error, what);
        };
        setCloseOnExec(report);
        if (!failed) cleanEnvironment(exec.env, report);
        // The error went to the parent; the program must not run.
        if (failed) ::_exit(EXIT_FAILURE);
    }
};

} // namespace quelm::process::detail
