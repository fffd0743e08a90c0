#pragma once

#include "app/ExitCodeSink.hpp"

#include <string>

namespace quelm::test {

/// Stands in for the application in tests of code that only sets exit
/// codes: while it lives it is the sink in use and keeps the last code.
class ApplicationDouble : public ExitCodeSink {
public:
    ApplicationDouble() { makeCurrent(); }

    void setExitCode(int code, const std::string& reason) override {
        exitCode_ = code;
        lastReason_ = reason;
    }

    int exitCode() const { return exitCode_; }
    const std::string& lastReason() const { return lastReason_; }

private:
    int exitCode_ = 0;
    std::string lastReason_;
};

/// The exit code last set on the double in use.
int exitCode();
/// The reason given with it.
const std::string& lastReason();

} // namespace quelm::test
