#include "gavrel/modules/PendingModule.hpp"

namespace pending {

namespace {

class PendingModule : public Module {
public:
    bool isInstalled() override { return false; }
    bool commit() override { return false; }
};

} // namespace

Module& getModule() {
    static PendingModule module;
    return module;
}

RegistryEntry registryEntry(const std::string& service) { return {service, &getModule}; }

} // namespace pending
