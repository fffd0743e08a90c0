#pragma once

#include <string>

namespace quelm {

/// What the code under the application frame needs from it: a place for the
/// one exit code of the run. The application is that place while it lives;
/// tests put a double in its stead, so lower layers never link the frame.
class ExitCodeSink {
public:
    ExitCodeSink(const ExitCodeSink&) = delete;
    ExitCodeSink& operator=(const ExitCodeSink&) = delete;

    /// Records the exit code of the run and why it is set.
    virtual void setExitCode(int code, const std::string& reason) = 0;

    /// The sink in use; ApplicationError (exit code 1) when there is none.
    static ExitCodeSink& current();

protected:
    ExitCodeSink() = default;
    /// Withdraws the sink if it is the one in use.
    virtual ~ExitCodeSink();

    /// Makes this the sink in use.
    void makeCurrent() noexcept;
};

} // namespace quelm
