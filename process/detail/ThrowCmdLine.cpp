/*
 * Defines the single throwing routine shared by the launch hooks and run routines.
 */
#include "process/detail/ThrowCmdLine.hpp"

namespace quelm::process::detail {

void throwLaunchError(const std::string& name, const std::error_code& error) {
    throw LaunchError(error, "failed on execve('" + name + "', ...)");
}

} // namespace quelm::process::detail
