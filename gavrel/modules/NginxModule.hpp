#pragma once

#include <memory>
#include <string>

#include "gavrel/modules/ConfigFileModule.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

/// A server configured in nginx syntax ("name value;"): nginx itself and the
/// panel's own web server.
class NginxSyntaxModule : public ConfigFileModule {
public:
    bool onSetProtocol(const Protocol& protocol) override;
    /// True: the parameter file may have been regenerated under the same path.
    bool onSetDhParam(unsigned size) override;

protected:
    using ConfigFileModule::ConfigFileModule;
};

class NginxModule : public NginxSyntaxModule {
public:
    static constexpr const char* kConfigPath = "/etc/nginx/conf.d/ssl.conf";

    NginxModule();
    NginxModule(std::shared_ptr<quelm::process::Service> service, std::string path);
};

namespace nginx {
Module& getModule();
RegistryEntry registryEntry();
} // namespace nginx
