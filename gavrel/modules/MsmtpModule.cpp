#include "gavrel/modules/MsmtpModule.hpp"

MsmtpModule::MsmtpModule() : MsmtpModule(kConfigPath) {}

MsmtpModule::MsmtpModule(const std::string& path) : FileModule(ConfigFile{path, {}, {}}, isRegularFile(path)) {}

namespace msmtp {

Module& getModule() {
    static MsmtpModule module;
    return module;
}

RegistryEntry registryEntry() { return {"msmtp", &getModule}; }

} // namespace msmtp
