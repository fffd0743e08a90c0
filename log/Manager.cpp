/*
 * Holds a console, an optional file device and an optional syslog device, and fans each level or
 * header change out to those present. The init calls copy the manager's current settings into a
 * device. deinitConsole switches the console off, and the other deinit calls destroy their device.
 * The checked accessors throw LogError for an absent device, while the Ptr accessors return raw
 * pointers.
 */
#include "log/Manager.hpp"

#include "log/LogError.hpp"

namespace quelm::log {

/// Destroyed in reverse order: syslog, file, then the console.
struct Manager::Devices_ {
    // The console always exists, so consolePtr is never null and applyLevel dereferences it
    // unchecked; hasConsole reports whether it is enabled.
    std::unique_ptr<Console> console = std::make_unique<Console>();
    std::unique_ptr<File> file;
    std::unique_ptr<Syslog> syslog;
};

Manager::Manager() : devices_(std::make_unique<Devices_>()) {}

Manager::~Manager() = default;

Manager& Manager::initConsole() {
    devices_->console->enable();
    devices_->console->setInfo(info());
    return *this;
}

Manager& Manager::initFile(std::string path) {
    // The new device is built before the assignment destroys the old one.
    devices_->file = std::make_unique<File>(std::move(path));
    devices_->file->setInfo(info());
    return *this;
}

Manager& Manager::initSyslog(int facility) {
    devices_->syslog = std::make_unique<Syslog>(facility);
    devices_->syslog->setInfo(info());
    return *this;
}

void Manager::deinitConsole() { devices_->console->disable(); }
void Manager::deinitFile() { devices_->file.reset(); }
void Manager::deinitSyslog() { devices_->syslog.reset(); }

bool Manager::hasConsole() const { return devices_->console->isEnabled(); }
bool Manager::hasFile() const { return devices_->file != nullptr; }
bool Manager::hasSyslog() const { return devices_->syslog != nullptr; }

// The non-const accessors reuse the const check and cast the constness away, which is valid
// because the manager itself is non-const here.
Console& Manager::console() { return const_cast<Console&>(static_cast<const Manager&>(*this).console()); }

const Console& Manager::console() const {
    if (!hasConsole()) throw LogError("console device is not initialized!");
    return *devices_->console;
}

File& Manager::file() { return const_cast<File&>(static_cast<const Manager&>(*this).file()); }

const File& Manager::file() const {
    if (!hasFile()) throw LogError("file device is not initialized!");
    return *devices_->file;
}

Syslog& Manager::syslog() { return const_cast<Syslog&>(static_cast<const Manager&>(*this).syslog()); }

const Syslog& Manager::syslog() const {
    if (!hasSyslog()) throw LogError("syslog device is not initialized!");
    return *devices_->syslog;
}

Console* Manager::consolePtr() const { return devices_->console.get(); }
File* Manager::filePtr() const { return devices_->file.get(); }
Syslog* Manager::syslogPtr() const { return devices_->syslog.get(); }

bool Manager::applyLevel(SeverityLevel level) {
    bool active = devices_->console->setLevel(level).isActive();
    // Each device is updated before the || is evaluated, so no update is short-circuited; the
    // result is true when any device stays active.
    if (devices_->file) active = devices_->file->setLevel(level).isActive() || active;
    if (devices_->syslog) active = devices_->syslog->setLevel(level).isActive() || active;
    return active;
}

bool Manager::applyHeader(Header header, bool on) {
    bool active = devices_->console->setHeader(header, on).isActive();
    if (devices_->file) active = devices_->file->setHeader(header, on).isActive() || active;
    if (devices_->syslog) active = devices_->syslog->setHeader(header, on).isActive() || active;
    return active;
}

bool Manager::update() { throw LogError("wrong usage of log manager!"); }

} // namespace quelm::log
