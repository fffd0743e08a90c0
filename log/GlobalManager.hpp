#pragma once

#include "log/Manager.hpp"

namespace quelm::log {

/// The process-wide log manager: at most one exists at a time.
class GlobalManager : public Manager {
public:
    /// Throws LogError when another one exists.
    GlobalManager();
    ~GlobalManager() override;

    /// Throws LogError when none exists.
    static GlobalManager& instance();
};

} // namespace quelm::log
