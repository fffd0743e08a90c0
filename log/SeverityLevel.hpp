#pragma once

#include <string>
#include <vector>

namespace quelm::log {

/// Severity of a record; a higher value is more severe. As a device level,
/// UNKNOWN switches the device off.
enum SeverityLevel : int {
    TRACE = 0,
    DEBUG = 1,
    INFO = 2,
    WARNING = 3,
    ERROR = 4,
    FATAL = 5,
    UNKNOWN = 6,
};

/// The names of the levels, built once on first use.
class LevelMap {
public:
    static const LevelMap& getRef();

    const std::vector<int>& levels() const { return levels_; }
    const std::vector<std::string>& names() const { return names_; }
    /// The name of every value outside TRACE..FATAL.
    const std::string& unknown() const { return unknown_; }

private:
    LevelMap();

    std::vector<int> levels_;
    std::vector<std::string> names_;
    std::string unknown_;
};

/// The name of a level; "UNKNOWN" for any value outside TRACE..FATAL.
const std::string& toString(SeverityLevel level);

/// The level of an exact, upper-case name; UNKNOWN for anything else.
SeverityLevel toLevel(const std::string& name);

/// `level` lowered by `steps`, never below TRACE; lowering UNKNOWN gives TRACE.
SeverityLevel lowerLevel(unsigned steps, SeverityLevel level);

} // namespace quelm::log
