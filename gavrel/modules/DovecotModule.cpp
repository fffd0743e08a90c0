/*
 * Turns the TLS settings handed to the Dovecot module into lines of its drop-in configuration
 * file, and installs a supplied certificate into the private directory. The default constructor
 * uses the real Dovecot service, the path joined from kConfigDir and kConfigName, and kPrivateDir;
 * the other constructor takes all three, as the tests do. Each handler only queues key/value
 * lines, and commit in the base class writes them.
 */
#include "gavrel/modules/DovecotModule.hpp"

#include <filesystem>
#include <utility>

#include <boost/algorithm/string/join.hpp>

#include "error/ApplicationError.hpp"
#include "gavrel/settings/DhParams.hpp"
#include "files/InstallFile.hpp"
#include "process/DovecotService.hpp"

using quelm::files::installFile;
using quelm::files::TempFilePtr;

namespace fs = std::filesystem;

DovecotModule::DovecotModule()
    : DovecotModule(std::make_shared<quelm::process::DovecotService>(), (fs::path(kConfigDir) / kConfigName).string(),
                    kPrivateDir) {}

DovecotModule::DovecotModule(std::shared_ptr<quelm::process::Service> service, std::string configPath,
                             std::string privateDir)
    : ConfigFileModule(std::move(service), ConfigFile{std::move(configPath), {}, {}}),
      privateDir_(std::move(privateDir)) {}

bool DovecotModule::onSetProtocol(const Protocol& protocol) {
    // Lists from a custom settings file are not checked on the way in.
    if (protocol.protocols.empty()) throw quelm::ApplicationError("The protocol list is empty.", 1);
    // Only the first entry is used, exactly as given: {"TLSv1.1", "TLSv1.2"} yields
    // ssl_min_protocol=TLSv1.1. The empty check above keeps front() off an empty list.
    queue("ssl_min_protocol=", protocol.protocols.front());
    // The ciphers are joined with ':', so {"a", "b"} becomes "a:b"; an empty list gives an empty
    // value.
    queue("ssl_cipher_list=", boost::algorithm::join(protocol.ciphers, ":"));
    queue("ssl_prefer_server_ciphers=", "yes");
    // No forced reload: the service reloads only if commit reports a changed line.
    return false;
}

bool DovecotModule::onSetDhParam(unsigned size) {
    // "<" makes Dovecot read the value from the named file.
    queue("ssl_dh=<", dhParamsPath(size));
    queue("ssl_dh_parameters_length=", std::to_string(size));
    // True, because the parameter file can change while this line stays the same.
    return true;
}

bool DovecotModule::onSetCertificate(const TempFilePtr& certificate) {
    std::string chosen;
    // An empty handle means no certificate was given, so Dovecot's default file is named instead.
    if (certificate) {
        chosen = (fs::path(privateDir_) / "dovecot.pem").string();
        // If this throws, none of the lines below are queued and the failure is reported for the
        // service.
        installFile(*certificate, chosen);
    } else {
        chosen = (fs::path(privateDir_) / "ssl-cert-and-key.pem").string();
    }
    queue("ssl=", "yes");
    // The certificate and the key name the same file, because the installed file holds both.
    queue("ssl_cert=", "<" + chosen);
    queue("ssl_key=", "<" + chosen);
    // True, because a new certificate can arrive under the same path.
    return true;
}

namespace dovecot {

Module& getModule() {
    // This is built on the first call only, and the same instance is returned after that.
    static DovecotModule module;
    return module;
}

RegistryEntry registryEntry() { return {"dovecot", &getModule}; }

} // namespace dovecot
