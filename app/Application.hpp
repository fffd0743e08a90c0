#pragma once

#include "error/ApplicationError.hpp"
#include "app/ExitCodeSink.hpp"
#include "log/SeverityLevel.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quelm {

namespace option {
class ApplicationInfo;
}

/// The process-wide application: its identity, the one exit code of the run,
/// `--verbose`, the environment log and the external commands.
class Application : public ExitCodeSink {
public:
    explicit Application(std::string name);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& instance();

    void setExitCode(int code, const std::string& reason) override;
    void setExitCode(const std::string& reason);

    Application& setExternalCommandsDir(std::string dir);
    const std::string& externalCommandsDir() const;
    bool hasExternalCommands() const;

    Application& setLogLevel(log::SeverityLevel level);
    log::SeverityLevel logLevel() const;
    Application& setVerboseBase(log::SeverityLevel level);
    log::SeverityLevel verboseBase() const;

    const std::shared_ptr<option::ApplicationInfo>& info() const;
    void setInfoString(unsigned index, std::string text);
    const std::string& infoString(unsigned index) const;
    bool hasInfoString(unsigned index) const;

    /// Parses and runs the command line; returns the exit code.
    int run(int argc, char** argv);

    static std::pair<bool, log::SeverityLevel> parseVerbosity(const std::vector<std::string>& values,
                                                              log::SeverityLevel base);

private:
    struct Ctx_;
    std::unique_ptr<Ctx_> ctx_;
};

} // namespace quelm
