/*
 * Decides whether Courier is installed by its imapd configuration file. It models Courier as one
 * service named courier-imapd that owns four child daemon services. Each control action is passed
 * to every child, while queries stay with the parent's own name.
 */
#include "process/CourierService.hpp"

namespace fs = boost::filesystem;

namespace quelm::process {

BaseCourierService::BaseCourierService(std::string name) : Service(std::move(name)) {}

void BaseCourierService::detectInstalled(Info& info) {
    static const fs::path imapd = fs::path("/etc/courier-imap") / "imapd";
    detectRegularFile(info, imapd);
}

CourierService::CourierService() : BaseCourierService("courier-imapd") {
    // Children are plain Service objects, so each uses the base installation test and its own
    // name.
    for (const char* name : {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"})
        children_.push_back(std::make_unique<Service>(name));
}

CourierService::~CourierService() = default;

bool CourierService::onEachChild(bool (Service::*action)()) {
    bool all = true;
    // The action runs before && all, so a failure never skips the remaining children.
    for (const auto& child : children_) all = ((*child).*action)() && all;
    return all;
}

// Each action returns true only when all four daemons succeeded.
bool CourierService::enable() { return onEachChild(&Service::enable); }
bool CourierService::disable() { return onEachChild(&Service::disable); }
bool CourierService::start() { return onEachChild(&Service::start); }
bool CourierService::stop() { return onEachChild(&Service::stop); }
bool CourierService::restart() { return onEachChild(&Service::restart); }
bool CourierService::reload() { return onEachChild(&Service::reload); }

} // namespace quelm::process
