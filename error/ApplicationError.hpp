#pragma once

#include <stdexcept>
#include <string>

namespace quelm {

/// An error that ends an operation with a given exit code.
/// Kept free of the application frame so that lower layers can raise it.
class ApplicationError : public std::logic_error {
public:
    ApplicationError(const std::string& message, int exitCode) : std::logic_error(message), exitCode_(exitCode) {}

    int exitCode() const noexcept { return exitCode_; }

private:
    int exitCode_;
};

} // namespace quelm
