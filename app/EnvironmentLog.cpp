/// The second log that environment variables switch on, independent of the
/// command line.
#include "app/detail/ApplicationContext.hpp"

#include <unistd.h>

#include <cstring>
#include <utility>

#include <boost/algorithm/string/replace.hpp>
#include <boost/format.hpp>

#include "files/RootFile.hpp"
#include "log/Logger.hpp"

// The process environment, which findEnv scans through EnvReader_ while the application context is
// built.
extern char** environ;

namespace quelm {

namespace {

/// The header switches, in the order in which they are applied.
const std::pair<log::Header, const char*> kHeaderSwitches[] = {
    {log::RECORD, "QUELM_LOG_HDR_RECORD"},
    {log::TIME, "QUELM_LOG_HDR_TIME"},
    {log::TIME_DURATION, "QUELM_LOG_HDR_TIME_DURATION"},
    {log::SECOND_DURATION, "QUELM_LOG_HDR_SECOND_DURATION"},
    {log::PROCESS, "QUELM_LOG_HDR_PROCESS"},
    {log::THREAD, "QUELM_LOG_HDR_THREAD"},
    {log::SCOPE, "QUELM_LOG_HDR_SCOPE"},
    {log::LINE, "QUELM_LOG_HDR_LINE"},
    {log::FUNCTION, "QUELM_LOG_HDR_FUNCTION"},
};

/// Syslog's user facility.
constexpr int kUserFacility = 8;

} // namespace

// A linear scan in which an entry matches only when the whole name is followed by '=', so
// QUELM_LOG_TYPES=x does not match QUELM_LOG_TYPE. The first match wins, and the result points
// into the environment entry itself.
const char* Application::Ctx_::findEnv(const EnvReader_& reader, const std::string& name) {
    if (reader.environment == nullptr) return nullptr;
    for (char** entry = reader.environment; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=')
            return *entry + name.size() + 1;
    }
    return nullptr;
}

// Presence alone counts, so a header switch set to an empty value is on.
bool Application::Ctx_::hasEnv(const EnvReader_& reader, const std::string& name) {
    return findEnv(reader, name) != nullptr;
}

bool Application::Ctx_::readLogType(EnvReader_& reader) {
    const char* type = findEnv(reader, "QUELM_LOG_TYPE");
    if (type == nullptr) return false;
    reader.type = type;
    return true;
}

// The level goes through the same parser as --verbose, with INFO as the base. An empty value gives
// INFO, 5 gives TRACE, and 0 gives UNKNOWN but is still accepted. An unreadable value such as x
// means no environment log.
bool Application::Ctx_::readLogLevel(EnvReader_& reader) {
    const char* value = findEnv(reader, "QUELM_LOG_LEVEL");
    if (value == nullptr) return false;
    const auto parsed = Application::parseVerbosity({value}, log::INFO);
    if (!parsed.first) return false;
    reader.level = parsed.second;
    return true;
}

template <class Device>
bool Application::Ctx_::setupDevice(const EnvReader_& reader, Device& device) {
    // Every header is set either way: on if its variable is present, off otherwise.
    for (const auto& entry : kHeaderSwitches) device.setHeader(entry.first, hasEnv(reader, entry.second));
    device.setLevel(reader.level);
    return device.isActive();
}

bool Application::Ctx_::setupFileFromEnv(const EnvReader_& reader, log::Manager& manager) {
    const char* name = findEnv(reader, "QUELM_LOG_NAME");
    if (name == nullptr) return false;
    std::string path = name;
    // Every occurrence is replaced. For example, {pid}-{app}-{pid}.log for demo in process 4242
    // becomes 4242-demo-4242.log.
    boost::algorithm::replace_all(path, "{app}", reader.appName);
    boost::algorithm::replace_all(path, "{pid}", std::to_string(::getpid()));
    try {
        path = files::requireRootFile(path);
    } catch (const files::FileError& e) {
        // Root appends to this file, or creates it: on a way that others
        // control it could be theirs, or lead to one of root's. The console
        // shows a WARNING at this point of start-up.
        BOOST_LOG_SEV(log::logger(), log::WARNING)
            << boost::format("The log file '%1%' of QUELM_LOG_NAME is not opened: %2%.") % path % e.reason();
        return false;
    }
    // Each early return of false above leaves the manager without a file device, and
    // setupLogFromEnv then discards the manager.
    manager.initFile(std::move(path));
    return setupDevice(reader, manager.file());
}

// Returns a manager only when the app filter passes, a type and a valid level are set, and the
// chosen device ends up active. Every other outcome returns null, and no second log exists.
std::unique_ptr<log::Manager> Application::Ctx_::setupLogFromEnv(const std::string& appName) {
    EnvReader_ reader{appName, environ, {}, log::UNKNOWN};
    const char* app = findEnv(reader, "QUELM_LOG_APP");
    // An unset QUELM_LOG_APP, or <all>, applies to every application. Otherwise the name must
    // match exactly, case included, so Demo does not select demo.
    if (app != nullptr && app != appName && std::strcmp(app, "<all>") != 0) return nullptr;
    if (!readLogType(reader) || !readLogLevel(reader)) return nullptr;
    auto manager = std::make_unique<log::Manager>();
    bool active = false;
    // The type must be spelled with its angle brackets. Any other value, such as console, leaves
    // active false.
    if (reader.type == "<console>") {
        manager->initConsole();
        active = setupDevice(reader, manager->console());
    } else if (reader.type == "<syslog>") {
        manager->initSyslog(kUserFacility);
        active = setupDevice(reader, manager->syslog());
    } else if (reader.type == "<file>") {
        active = setupFileFromEnv(reader, *manager);
    }
    if (!active) return nullptr;
    return manager;
}

} // namespace quelm
