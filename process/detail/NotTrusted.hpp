#pragma once

#include "process/detail/CleanImpl.hpp"
#include "process/detail/ThrowCmdLine.hpp"

namespace quelm::process::detail {

/// Launch hook of the service tools and the services' own programs: errors
/// as ThrowCmdLine, and only descriptors 0 to 2 reach the program.
class NotTrusted : public ThrowCmdLine {
public:
    template <typename Executor>
    void on_exec_setup(Executor& exec) const {
        CleanImpl().on_exec_setup(exec);
    }
};

} // namespace quelm::process::detail

namespace boost::process::detail {
template <>
struct is_error_handler<quelm::process::detail::NotTrusted> : std::true_type {};
} // namespace boost::process::detail
