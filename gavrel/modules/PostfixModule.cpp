#include "gavrel/modules/PostfixModule.hpp"

#include <filesystem>
#include <utility>

#include <boost/algorithm/string/join.hpp>

#include "gavrel/settings/DhParams.hpp"
#include "files/InstallFile.hpp"
#include "files/RootFile.hpp"
#include "log/Logger.hpp"
#include "process/PostfixService.hpp"
#include "process/Run.hpp"

using quelm::files::installFile;
using quelm::files::TempFilePtr;

namespace bp = boost::process;
namespace fs = std::filesystem;
namespace files = quelm::files;

PostfixModule::PostfixModule() : PostfixModule(std::make_shared<quelm::process::PostfixService>()) {}

PostfixModule::PostfixModule(const std::shared_ptr<quelm::process::PostfixService>& service)
    : PostfixModule(service, service->postconf(), kConfigDir) {}

PostfixModule::PostfixModule(std::shared_ptr<quelm::process::Service> service, std::string postconf,
                             std::string configDir)
    : service_(std::move(service)), postconf_(std::move(postconf)), configDir_(std::move(configDir)) {}

bool PostfixModule::isInstalled() { return service_->isInstalled(); }

std::shared_ptr<quelm::process::Service> PostfixModule::getService() { return service_; }

bool PostfixModule::onSetProtocol(const Protocol& protocol) {
    const std::string protocols = boost::algorithm::join(protocol.protocols, " ");
    settings_.push_back("smtpd_tls_ciphers=medium");
    settings_.push_back("smtpd_tls_mandatory_ciphers=medium");
    settings_.push_back("tls_medium_cipherlist=" + boost::algorithm::join(protocol.ciphers, ":"));
    settings_.push_back("smtpd_tls_mandatory_protocols=" + protocols);
    settings_.push_back("smtpd_tls_protocols=" + protocols);
    return false;
}

bool PostfixModule::onSetTlsCompression(bool) {
    // The only caller switches compression off; Postfix has no way to force it on.
    const std::vector<int>& version = service_->version();
    if (version.size() >= 2 && (version[0] > 2 || (version[0] == 2 && version[1] >= 11))) {
        settings_.push_back("tls_ssl_options=no_compression");
    } else {
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::DEBUG)
            << "===> skip disabling TLS compression on postfix '" << service_->versionString() << "' < '2.11'.";
    }
    return false;
}

bool PostfixModule::onSetDhParam(unsigned size) {
    // The parameter keeps its historical name whatever the size.
    settings_.push_back("smtpd_tls_dh1024_param_file=" + dhParamsPath(size));
    return false;
}

bool PostfixModule::onSetCertificate(const TempFilePtr& certificate) {
    std::string chosen;
    if (certificate) {
        chosen = (fs::path(configDir_) / "postfix.pem").string();
        installFile(*certificate, chosen);
    } else {
        chosen = (fs::path(configDir_) / "postfix_default.pem").string();
    }
    settings_.push_back("smtpd_tls_security_level=may");
    // The key is in the certificate file; postconf gets the reference as is.
    settings_.push_back("smtpd_tls_key_file=$smtpd_tls_cert_file");
    settings_.push_back("smtpd_tls_cert_file=" + chosen);
    return true;
}

bool PostfixModule::commit() {
    if (settings_.empty()) return false;
    files::requireRootDirectory(configDir_);
    // postconf -e reads main.cf and puts a new one in its place.
    files::requireReplaceableFile((fs::path(configDir_) / "main.cf").string());
    for (const std::string& setting : settings_)
        quelm::process::runAndWait({postconf_, "-e", setting}, bp::std_out > bp::null,
                                   quelm::process::detail::ThrowCmdLine());
    settings_.clear();
    return true;
}

namespace postfix {

Module& getModule() {
    static PostfixModule module;
    return module;
}

RegistryEntry registryEntry() { return {"postfix", &getModule}; }

} // namespace postfix
