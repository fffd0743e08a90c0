#pragma once

#include <memory>
#include <string>

#include "gavrel/modules/ConfigFileModule.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

/// Apache: mod_ssl directives in their own file, appended inside an
/// <IfModule mod_ssl.c> block.
class ApacheModule : public ConfigFileModule {
public:
    static constexpr const char* kConfigPath = "/etc/httpd/conf.d/ssl.conf";

    ApacheModule();
    ApacheModule(std::shared_ptr<quelm::process::Service> service, std::string path);

    bool onSetProtocol(const Protocol& protocol) override;
    /// Only Apache 2.2.24 and later know SSLCompression.
    bool onSetTlsCompression(bool enabled) override;
};

namespace apache {
Module& getModule();
RegistryEntry registryEntry();
} // namespace apache
