#include "gavrel/modules/ModuleRegistry.hpp"

#include <boost/format.hpp>

#include "app/ApplicationError.hpp"
#include "gavrel/modules/ApacheModule.hpp"
#include "gavrel/modules/KorrinModule.hpp"
#include "gavrel/modules/NginxModule.hpp"
#include "gavrel/modules/PendingModule.hpp"

ModuleRegistry& moduleRegistry() {
    static ModuleRegistry registry{
        apache::registryEntry(),
        pending::registryEntry("courier"),
        pending::registryEntry("courier-imap"),
        pending::registryEntry("dovecot"),
        korrin::registryEntry(),
        pending::registryEntry("kostrel"),
        pending::registryEntry("msmtp"),
        nginx::registryEntry(),
        pending::registryEntry("postfix"),
        pending::registryEntry("proftpd"),
        pending::registryEntry("qmail"),
    };
    return registry;
}

Module& getModule(const std::string& name) {
    const ModuleRegistry& registry = moduleRegistry();
    const auto found = registry.find(name);
    if (found == registry.end())
        throw quelm::ApplicationError(
            (boost::format("Unknown service '%1%'.") % name).str(), 1);
    return found->second();
}
