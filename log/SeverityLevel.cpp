/*
 * Maps severity levels to names and back through one table that is built on first use. It also
 * lowers a level by a number of steps, clamping at TRACE.
 */
#include "log/SeverityLevel.hpp"

#include <algorithm>

namespace quelm::log {

LevelMap::LevelMap()
    : levels_{TRACE, DEBUG, INFO, WARNING, ERROR, FATAL}, names_{"TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"},
      unknown_("UNKNOWN") {}

const LevelMap& LevelMap::getRef() {
    static const LevelMap map;
    return map;
}

const std::string& toString(SeverityLevel level) {
    const LevelMap& map = LevelMap::getRef();
    // Compared as unsigned so that negative values are unknown too.
    const auto index = static_cast<unsigned>(level);
    return index < map.names().size() ? map.names()[index] : map.unknown();
}

SeverityLevel toLevel(const std::string& name) {
    const LevelMap& map = LevelMap::getRef();
    const auto it = std::find(map.names().begin(), map.names().end(), name);
    if (it == map.names().end()) return UNKNOWN;
    // The name's position indexes the parallel levels_ vector, so the two vectors must stay in the
    // same order.
    return static_cast<SeverityLevel>(map.levels()[it - map.names().begin()]);
}

SeverityLevel lowerLevel(unsigned steps, SeverityLevel level) {
    const LevelMap& map = LevelMap::getRef();
    const auto count = static_cast<unsigned>(map.levels().size());
    const auto value = static_cast<unsigned>(level);
    // Example: 2 steps from ERROR (4) give INFO (2); 4 steps fail steps < value and give TRACE, as
    // does any level outside TRACE..FATAL.
    if (steps < count && steps < value && value < count) return static_cast<SeverityLevel>(value - steps);
    return TRACE;
}

} // namespace quelm::log
