/*
 * Turns protocol and compression settings into mod_ssl directives for the ConfigFileModule base.
 * The base writes them inside an <IfModule mod_ssl.c> block of one file. Each handler only queues
 * and returns false, so a later commit decides whether the file changed. One function-local
 * instance serves the "apache" registry entry.
 */
#include "gavrel/modules/ApacheModule.hpp"

#include <utility>
#include <vector>

#include <boost/algorithm/string/join.hpp>

#include "log/Logger.hpp"
#include "process/ApacheService.hpp"

ApacheModule::ApacheModule() : ApacheModule(std::make_shared<quelm::process::ApacheService>(), kConfigPath) {}

ApacheModule::ApacheModule(std::shared_ptr<quelm::process::Service> service, std::string path)
    : ConfigFileModule(std::move(service), ConfigFile{std::move(path), {"<IfModule mod_ssl.c>"}, {"</IfModule>"}}) {}

bool ApacheModule::onSetProtocol(const Protocol& protocol) {
    std::string protocols;
    // Each name gets a "+" and the names are joined by blanks, so {"TLSv1.1", "TLSv1.2"} becomes
    // "+TLSv1.1 +TLSv1.2".
    for (const std::string& name : protocol.protocols) protocols += (protocols.empty() ? "+" : " +") + name;
    queue("SSLProtocol ", protocols);
    queue("SSLCipherSuite ", boost::algorithm::join(protocol.ciphers, ":"));
    queue("SSLHonorCipherOrder ", "on");
    return false;
}

bool ApacheModule::onSetTlsCompression(bool enabled) {
    const std::vector<int>& version = service().version();
    // std::vector compares element by element, so {2, 4, 6} passes and {2, 2, 23} fails. A version
    // without exactly three parts, such as {2, 4} or an empty one, is skipped.
    if (version.size() == 3 && version >= std::vector<int>{2, 2, 24}) {
        queue("SSLCompression ", enabled ? "on" : "off");
    } else {
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::DEBUG)
            << "===> skip disabling TLS compression on apache '" << service().versionString() << "' < '2.2.24'.";
    }
    return false;
}

namespace apache {

Module& getModule() {
    static ApacheModule module;
    return module;
}

RegistryEntry registryEntry() { return {"apache", &getModule}; }

} // namespace apache
