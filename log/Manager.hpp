#pragma once

#include <memory>
#include <string>

#include "log/Console.hpp"
#include "log/DeviceInfoSetter.hpp"
#include "log/File.hpp"
#include "log/Syslog.hpp"

namespace quelm::log {

/// One log configuration (a level and header fields) pushed to its devices:
/// a console from birth, a file and a syslog device once initialised. The
/// manager owns its devices.
class Manager : public DeviceInfoSetter<Manager> {
public:
    Manager();
    ~Manager() override;

    /// Switches the console on with the manager's settings.
    Manager& initConsole();
    /// Replaces the file device by one on `path` with the manager's settings.
    Manager& initFile(std::string path);
    /// Replaces the syslog device by one on `facility` with the manager's settings.
    Manager& initSyslog(int facility);
    void deinitConsole();
    void deinitFile();
    void deinitSyslog();

    bool hasConsole() const;
    bool hasFile() const;
    bool hasSyslog() const;

    /// The devices; each throws LogError unless initialised.
    Console& console();
    const Console& console() const;
    File& file();
    const File& file() const;
    Syslog& syslog();
    const Syslog& syslog() const;

    /// The devices as they are; null when absent.
    Console* consolePtr() const;
    File* filePtr() const;
    Syslog* syslogPtr() const;

protected:
    bool applyLevel(SeverityLevel level) override;
    bool applyHeader(Header header, bool on) override;
    /// A manager has no destination of its own: reaching this is a misuse.
    bool update() override;

private:
    struct Devices_;
    std::unique_ptr<Devices_> devices_;
};

} // namespace quelm::log
