#pragma once

#include <array>

#include "log/Header.hpp"
#include "log/SeverityLevel.hpp"

namespace quelm::log {

/// The settings of one log device or manager.
struct DeviceInfo {
    /// Keep the sink registered even while the level is UNKNOWN.
    bool forced = false;
    /// The sink is registered (for a manager: one of its devices' sinks is).
    bool active = false;
    /// Lowest severity passed; UNKNOWN means off.
    SeverityLevel level = UNKNOWN;
    /// Which header fields lines carry, indexed by Header.
    std::array<bool, kHeaderCount> headers{true};
};

} // namespace quelm::log
