#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gavrel/modules/Module.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/ConfigFile.hpp"

/// Courier IMAP/POP3: the same settings go into the IMAP and the POP3
/// configuration file, each with its own queue; reloading reaches all four
/// daemons.
class CourierModule : public Module {
public:
    static constexpr const char* kConfigDir = "/etc/courier-imap";
    static constexpr const char* kShareDir = "/usr/share";

    CourierModule();
    /// Configures the files in `configDir` (where a given certificate goes
    /// too); the default certificates and the parameter file are in `shareDir`.
    CourierModule(std::shared_ptr<quelm::process::Service> service, std::string configDir, std::string shareDir);

    bool isInstalled() override;
    /// The oldest protocol allowed becomes the minimum; Courier knows four.
    bool onSetProtocol(const Protocol& protocol) override;
    /// Copies the parameter file over Courier's at once.
    bool onSetDhParam(unsigned size) override;
    /// Installs the certificate at once, or points each file back at its
    /// default certificate.
    bool onSetCertificate(const quelm::files::TempFilePtr& certificate) override;
    std::shared_ptr<quelm::process::Service> getService() override;
    /// Writes the IMAP file, then the POP3 file, giving every line of a
    /// queued key its value; a failure leaves the queue of the file not yet
    /// written for a later commit.
    bool commit() override;

private:
    struct Config_ {
        std::string name;
        std::string defaultCertificate;
        std::vector<Directive> directives;
    };

    /// Queues a directive for one file, or gives a queued one its new value.
    static void queue(Config_& config, const std::string& key, const std::string& value);
    void queueEach(const std::string& key, const std::string& value);
    std::string inConfigDir(const std::string& name) const;

    std::shared_ptr<quelm::process::Service> service_;
    std::string configDir_;
    std::string shareDir_;
    std::vector<Config_> configs_; ///< IMAP first
};

namespace courier {
Module& getModule();
/// The module is known as "courier" and as "courier-imap".
RegistryEntry registryEntry();
RegistryEntry imapRegistryEntry();
} // namespace courier
