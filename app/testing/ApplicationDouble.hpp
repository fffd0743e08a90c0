#pragma once

#include "app/Application.hpp"

#include <string>

namespace quelm::testing {

/// The exit code last set on the stand-in application.
int exitCode();
/// The reason given with it.
const std::string& lastReason();

} // namespace quelm::testing
