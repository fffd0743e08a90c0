#pragma once

#include <memory>
#include <string>

#include "gavrel/modules/ConfigFileModule.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

/// Dovecot: its settings go into a drop-in file of the tool's own in the
/// configuration directory; a given certificate is installed privately.
class DovecotModule : public ConfigFileModule {
public:
    static constexpr const char* kConfigDir = "/etc/dovecot/conf.d";
    static constexpr const char* kConfigName = "11-quelm-security-ssl.conf";
    static constexpr const char* kPrivateDir = "/etc/dovecot/private";

    DovecotModule();
    /// Writes `configPath`; certificates are in `privateDir`.
    DovecotModule(std::shared_ptr<quelm::process::Service> service, std::string configPath, std::string privateDir);

    /// The oldest protocol allowed becomes the minimum.
    bool onSetProtocol(const Protocol& protocol) override;
    bool onSetDhParam(unsigned size) override;
    /// Installs the certificate with its key as one file, or points Dovecot
    /// back at its default one.
    bool onSetCertificate(const quelm::files::TempFilePtr& certificate) override;

private:
    std::string privateDir_;
};

namespace dovecot {
Module& getModule();
RegistryEntry registryEntry();
} // namespace dovecot
