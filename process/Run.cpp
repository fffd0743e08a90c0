/*
 * Raises ExitCodeError for a non-zero status, e.g. 'openssl exit with error_code 1.' when openssl
 * exits with 1.
 */
#include "process/Run.hpp"

namespace quelm::process::detail {

void checkExitCode(const std::string& name, int exitCode) {
    if (exitCode != 0) throw ExitCodeError(name + " exit with error_code " + std::to_string(exitCode) + ".", exitCode);
}

} // namespace quelm::process::detail
