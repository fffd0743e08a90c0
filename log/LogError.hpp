#pragma once

#include <stdexcept>
#include <string>

namespace quelm::log {

/// Misuse of the logging library.
class LogError : public std::logic_error {
public:
    explicit LogError(const std::string& message) : std::logic_error(message) {}
};

} // namespace quelm::log
