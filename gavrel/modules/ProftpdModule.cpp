/*
 * Queues ProFTPD's mod_tls directives for a file of its own: protocols are joined by spaces,
 * ciphers by colons, and a DH size becomes the path of its parameter file. A single static
 * instance is registered as proftpd.
 */
#include "gavrel/modules/ProftpdModule.hpp"

#include <utility>

#include <boost/algorithm/string/join.hpp>

#include "gavrel/settings/DhParams.hpp"

ProftpdModule::ProftpdModule() : ProftpdModule(kMainConfigPath, kConfigPath) {}

// Whether mainConfig is a regular file is checked only once, when the module is built.
ProftpdModule::ProftpdModule(const std::string& mainConfig, std::string path)
    : FileModule(ConfigFile{std::move(path), {"<Global>", "<IfModule mod_tls.c>"}, {"</IfModule>", "</Global>"}},
                 isRegularFile(mainConfig)) {}

bool ProftpdModule::onSetProtocol(const Protocol& protocol) {
    queue("TLSProtocol ", boost::algorithm::join(protocol.protocols, " "));
    queue("TLSCipherSuite ", boost::algorithm::join(protocol.ciphers, ":"));
    return false;
}

bool ProftpdModule::onSetDhParam(unsigned size) {
    queue("TLSDHParamFile ", dhParamsPath(size));
    return true;
}

namespace proftpd {

Module& getModule() {
    static ProftpdModule module;
    return module;
}

RegistryEntry registryEntry() { return {"proftpd", &getModule}; }

} // namespace proftpd
