#pragma once

#include <stdexcept>
#include <string>

namespace quelm::process {

/// A program ended with a non-zero exit status; one that could not be
/// started raises its launch error instead. The application turns the
/// carried code into its own exit status.
class ExitCodeError : public std::logic_error {
public:
    ExitCodeError(const std::string& message, int exitCode) : std::logic_error(message), exitCode_(exitCode) {}

    int exitCode() const noexcept { return exitCode_; }

private:
    int exitCode_;
};

} // namespace quelm::process
