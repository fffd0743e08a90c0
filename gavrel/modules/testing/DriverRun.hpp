#pragma once

#include <string>

#include "tests/sandbox/Sandbox.hpp"

namespace quelm::test {

/// The bash line that runs the module driver with `ops`.
inline std::string driverLine(const std::string& ops) { return std::string("'") + MODULE_DRIVER + "' " + ops + "\n"; }

/// Runs the module driver with `ops` in the sandbox, then the bash `after`
/// (which brings results out to $SANDBOX_DIR); the run's status is the
/// driver's.
inline SandboxRun runDriverThen(Sandbox& box, const std::string& ops, const std::string& after = "") {
    return box.run(driverLine(ops) + "rc=$?\n" + after + "\nexit $rc");
}

/// Bash that copies `path` out as NAME and its mode, owner and group ("640
/// 0 0") as NAME.stat; nothing when `path` is missing.
inline std::string keep(const std::string& path, const std::string& name) {
    return "if [ -e '" + path + "' ]; then cp '" + path + "' \"$SANDBOX_DIR/" + name + "\"; stat -c '%a %u %g' '" +
           path + "' > \"$SANDBOX_DIR/" + name + ".stat\"; fi\n";
}

} // namespace quelm::test
