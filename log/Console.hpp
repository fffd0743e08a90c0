#pragma once

#include <memory>

#include "log/DeviceInfoSetter.hpp"

namespace quelm::log {

/// Log lines on the standard error stream (std::clog). The sink is in the
/// core from construction on; the level only gets through once the console
/// is enabled.
class Console : public DeviceInfoSetter<Console> {
public:
    Console();
    ~Console() override;

    /// Lets levels through again, applying the last one asked for.
    Console& enable();
    /// Remembers the current level for enable(); the level in force stays
    /// until the next setLevel().
    Console& disable();
    bool isEnabled() const;

protected:
    bool update() override;
    SeverityLevel filterLevel(SeverityLevel level) override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

} // namespace quelm::log
