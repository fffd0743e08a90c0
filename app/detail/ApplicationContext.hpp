#pragma once

#include "app/Application.hpp"
#include "app/detail/ExternalCommandStorage.hpp"
#include "log/Manager.hpp"
#include "option/ApplicationInfo.hpp"
#include "option/TypedOption.hpp"

#include <memory>
#include <string>
#include <vector>

namespace quelm {

/// The application's private state, in the order in which it is built; it
/// is torn down in reverse.
struct Application::Ctx_ {
    explicit Ctx_(const std::string& name);
    ~Ctx_();

    /// What the set-up of the environment log has read so far.
    struct EnvReader_ {
        const std::string& appName;
        char** environment;
        std::string type;
        log::SeverityLevel level = log::UNKNOWN;
    };

    /// The log that the QUELM_LOG_* variables ask for; null when they ask
    /// for none or for one that cannot be had.
    static std::unique_ptr<log::Manager> setupLogFromEnv(const std::string& appName);
    /// The value of the variable, or null when it is not set.
    static const char* findEnv(const EnvReader_& reader, const std::string& name);
    static bool hasEnv(const EnvReader_& reader, const std::string& name);
    static bool readLogType(EnvReader_& reader);
    static bool readLogLevel(EnvReader_& reader);
    /// Puts the header switches and the level on one device; true when it is active.
    template <class Device>
    static bool setupDevice(const EnvReader_& reader, Device& device);
    /// The file device of QUELM_LOG_NAME; false without it, or when someone
    /// other than root controls the way to the file (one WARNING says so).
    static bool setupFileFromEnv(const EnvReader_& reader, log::Manager& manager);

    void notifyVerbosity(const option::NontypedOption& option, const std::vector<std::string>& values);

    int exitCode_ = 0;
    std::shared_ptr<option::ApplicationInfo> info_;
    std::unique_ptr<log::Manager> logManager_;
    log::SeverityLevel defaultLevel_ = log::WARNING;
    log::SeverityLevel verboseBase_ = log::INFO;
    log::SeverityLevel level_ = log::UNKNOWN;
    option::TypedOption<std::vector<std::string>> verbose_;
    std::string extCommandsDir_;
    app::detail::ExternalCommandStorage extCommands_;
};

} // namespace quelm
