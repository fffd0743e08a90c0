#include "gavrel/modules/PostfixModule.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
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

namespace {

/// postconf -e reads the main configuration file and puts a new one in its
/// place: anything but a regular file there, or nothing, is refused before it
/// runs (a FIFO would block it for good, a device would be replaced). The
/// type is learnt without opening the file, a link followed only where root
/// controls the way, as for every file root writes.
void requireMainConfig(const std::string& path) {
    const std::string target = files::detail::requireRootWay(path, files::Links::Follow);
    struct stat status {};
    std::string why;
    if (::lstat(target.c_str(), &status) != 0) {
        if (errno == ENOENT) return;
        why = std::strerror(errno);
    } else if (S_ISREG(status.st_mode)) {
        return;
    } else {
        why = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    }
    throw files::RefusedWay(files::detail::cannot(files::Use::Write, path, why), why);
}

} // namespace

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
    requireMainConfig((fs::path(configDir_) / "main.cf").string());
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
