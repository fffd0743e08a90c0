#pragma once

#include <string>
#include <system_error>

namespace quelm::process::detail {

/// The file to execute for a program name: a name holding a slash is used
/// as it is; any other is searched in the directories of PATH in order, as
/// execvpe does, except that empty and relative entries are skipped, so the
/// current directory is never searched. On failure returns an empty path and
/// sets error as execvpe would (EACCES when only unusable candidates were
/// seen, ENOENT otherwise).
std::string findProgram(const std::string& name, std::error_code& error);

} // namespace quelm::process::detail
