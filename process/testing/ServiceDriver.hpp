#pragma once

#include <string>

#include "tests/sandbox/Sandbox.hpp"

namespace quelm::test {

/// Runs the service driver in the sandbox on one service with the given
/// steps (see testing/ServiceDriver.cpp); its output has one "STEP RESULT" line each.
inline SandboxRun probeService(Sandbox& box, const std::string& service, const std::string& steps) {
    return box.run(std::string("'") + QUELM_SERVICE_DRIVER + "' " + service + " " + steps);
}

} // namespace quelm::test
