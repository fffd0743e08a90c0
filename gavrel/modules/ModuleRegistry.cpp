/*
 * Maps each service name to the function that returns its module, and builds the map once on first
 * use. getModule looks a name up and calls that function. otherNamesOfModule finds the other names
 * bound to the same function. Courier contributes two entries.
 */
#include "gavrel/modules/ModuleRegistry.hpp"

#include <boost/format.hpp>

#include "error/ApplicationError.hpp"
#include "gavrel/modules/ApacheModule.hpp"
#include "gavrel/modules/CourierModule.hpp"
#include "gavrel/modules/DovecotModule.hpp"
#include "gavrel/modules/KorrinModule.hpp"
#include "gavrel/modules/KostrelModule.hpp"
#include "gavrel/modules/MsmtpModule.hpp"
#include "gavrel/modules/NginxModule.hpp"
#include "gavrel/modules/PostfixModule.hpp"
#include "gavrel/modules/ProftpdModule.hpp"
#include "gavrel/modules/QmailModule.hpp"

ModuleRegistry& moduleRegistry() {
    static ModuleRegistry registry{
        apache::registryEntry(),  courier::registryEntry(), courier::imapRegistryEntry(), dovecot::registryEntry(),
        korrin::registryEntry(),  kostrel::registryEntry(), msmtp::registryEntry(),       nginx::registryEntry(),
        postfix::registryEntry(), proftpd::registryEntry(), qmail::registryEntry(),
    };
    return registry;
}

Module& getModule(const std::string& name) {
    const ModuleRegistry& registry = moduleRegistry();
    const auto found = registry.find(name);
    // An unknown name raises an ApplicationError with code 1 that quotes the name.
    if (found == registry.end())
        throw quelm::ApplicationError((boost::format("Unknown service '%1%'.") % name).str(), 1);
    return found->second();
}

std::vector<std::string> otherNamesOfModule(const std::string& name) {
    // Each module's names share its factory function.
    using Factory = Module& (*)();
    const ModuleRegistry& registry = moduleRegistry();
    std::vector<std::string> names;
    const auto found = registry.find(name);
    // target yields a pointer only when the entry holds a plain function pointer. For an unknown
    // name, or any other kind of callable, the result is empty.
    const Factory* factory = found == registry.end() ? nullptr : found->second.target<Factory>();
    if (!factory) return names;
    for (const auto& [other, otherFactory] : registry) {
        const Factory* same = otherFactory.target<Factory>();
        // Names count as the same module when they hold the same function pointer. The looked-up
        // name itself is skipped, and the rest keep the registry's iteration order.
        if (other != name && same && *same == *factory) names.push_back(other);
    }
    return names;
}
