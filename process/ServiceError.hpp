#pragma once

#include <stdexcept>
#include <string>

namespace quelm::process {

/// A service cannot be used: it is not installed, or its version cannot be
/// read.
class ServiceError : public std::logic_error {
public:
    explicit ServiceError(const std::string& message) : std::logic_error(message) {}
};

} // namespace quelm::process
