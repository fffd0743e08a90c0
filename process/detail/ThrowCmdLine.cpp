#include "process/detail/ThrowCmdLine.hpp"

#include <boost/process/exception.hpp>

namespace quelm::process::detail {

void throwLaunchError(const std::string& name, const std::error_code& error) {
    throw boost::process::process_error(error, "failed on execve('" + name + "', ...)");
}

} // namespace quelm::process::detail
