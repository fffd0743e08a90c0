/*
 * Builds the Korrin module as an nginx-syntax module, either on the real Korrin service and
 * kConfigPath or on a service and path that are given. getModule keeps one instance, registered as
 * "korrin".
 */
#include "gavrel/modules/KorrinModule.hpp"

#include <utility>

#include "process/KorrinService.hpp"

KorrinModule::KorrinModule() : KorrinModule(std::make_shared<quelm::process::KorrinService>(), kConfigPath) {}

KorrinModule::KorrinModule(std::shared_ptr<quelm::process::Service> service, std::string path)
    : NginxSyntaxModule(std::move(service), ConfigFile{std::move(path), {}, {}}) {}

namespace korrin {

Module& getModule() {
    static KorrinModule module;
    return module;
}

RegistryEntry registryEntry() { return {"korrin", &getModule}; }

} // namespace korrin
