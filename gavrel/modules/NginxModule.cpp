#include "gavrel/modules/NginxModule.hpp"

#include <utility>

#include <boost/algorithm/string/join.hpp>

#include "gavrel/settings/DhParams.hpp"
#include "process/NginxService.hpp"

bool NginxSyntaxModule::onSetProtocol(const Protocol& protocol) {
    queue("ssl_protocols ", boost::algorithm::join(protocol.protocols, " ") + ";");
    queue("ssl_ciphers ", boost::algorithm::join(protocol.ciphers, ":") + ";");
    queue("ssl_prefer_server_ciphers ", "on;");
    return false;
}

bool NginxSyntaxModule::onSetDhParam(unsigned size) {
    queue("ssl_dhparam ", dhParamsPath(size) + ";");
    return true;
}

NginxModule::NginxModule() : NginxModule(std::make_shared<quelm::process::NginxService>(), kConfigPath) {}

NginxModule::NginxModule(std::shared_ptr<quelm::process::Service> service, std::string path)
    : NginxSyntaxModule(std::move(service), ConfigFile{std::move(path), {}, {}}) {}

namespace nginx {

Module& getModule() {
    static NginxModule module;
    return module;
}

RegistryEntry registryEntry() { return {"nginx", &getModule}; }

} // namespace nginx
