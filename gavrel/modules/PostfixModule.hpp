#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gavrel/modules/Module.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

namespace quelm::process {
class PostfixService;
}

/// Postfix: settings are made with Postfix's own postconf tool, one run per
/// "name=value" setting, rather than by editing its files.
class PostfixModule : public Module {
public:
    /// Postfix's configuration directory: postconf writes its files there,
    /// and the certificate goes there too.
    static constexpr const char* kConfigDir = "/etc/postfix";

    PostfixModule();
    /// Runs `postconf` for the settings of `service`, whose version decides
    /// about compression; `configDir` is where it writes and certificates go.
    PostfixModule(std::shared_ptr<quelm::process::Service> service, std::string postconf, std::string configDir);

    bool isInstalled() override;
    bool onSetProtocol(const Protocol& protocol) override;
    /// Only Postfix 2.11 and later can switch compression off.
    bool onSetTlsCompression(bool enabled) override;
    bool onSetDhParam(unsigned size) override;
    /// Installs the certificate with its key as one file, or points Postfix
    /// back at its default one.
    bool onSetCertificate(const quelm::files::TempFilePtr& certificate) override;
    std::shared_ptr<quelm::process::Service> getService() override;
    /// Applies the settings in queue order. postconf replaces files by name
    /// in the configuration directory, so it runs only where root alone
    /// controls that directory, and only while its main.cf there is a regular
    /// file or missing (else RefusedWay or RefusedFile). The first failing
    /// run ends the commit and leaves the whole queue in place.
    bool commit() override;

private:
    explicit PostfixModule(const std::shared_ptr<quelm::process::PostfixService>& service);

    std::shared_ptr<quelm::process::Service> service_;
    std::string postconf_;
    std::string configDir_;
    std::vector<std::string> settings_;
};

namespace postfix {
Module& getModule();
RegistryEntry registryEntry();
} // namespace postfix
