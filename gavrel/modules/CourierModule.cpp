#include "gavrel/modules/CourierModule.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>

#include "app/ApplicationError.hpp"
#include "gavrel/settings/DhParams.hpp"
#include "gavrel/settings/FileReplacement.hpp"
#include "gavrel/settings/InstallFile.hpp"
#include "process/CourierService.hpp"

namespace fs = std::filesystem;

namespace {

/// Replaces `destination` with a copy of `source` as copying over it would:
/// an existing file keeps its mode and owner, a new one takes the source's
/// mode and root as owner. The copy is moved into place whole, and a symbolic
/// link at the destination is replaced, not followed.
void copyOver(const std::string& source, const std::string& destination) {
    FileReplacement out(destination, Links::Replace);
    FileMode mode{0, 0, 0};
    if (const std::optional<struct stat> old = out.existing()) {
        mode = FileMode{old->st_uid, old->st_gid, static_cast<mode_t>(old->st_mode & 0777)};
    } else {
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0)
            throw quelm::ApplicationError(
                (boost::format("Can not read the file '%1%': %2%.") % source % std::strerror(errno)).str(), 1);
        mode.bits = st.st_mode & 0777;
    }
    out.copyFile(source);
    out.commit(mode);
}

} // namespace

CourierModule::CourierModule()
    : CourierModule(std::make_shared<quelm::process::CourierService>(), kConfigDir, kShareDir) {}

CourierModule::CourierModule(std::shared_ptr<quelm::process::Service> service,
                             std::string configDir, std::string shareDir)
    : service_(std::move(service)),
      configDir_(std::move(configDir)),
      shareDir_(std::move(shareDir)),
      configs_{{"imapd-ssl", "imapd.pem", {}}, {"pop3d-ssl", "pop3d.pem", {}}} {}

bool CourierModule::isInstalled() { return service_->isInstalled(); }

std::shared_ptr<quelm::process::Service> CourierModule::getService() { return service_; }

void CourierModule::queueEach(const std::string& key, const std::string& value) {
    for (Config_& config : configs_) config.directives.push_back(Directive{key, value});
}

std::string CourierModule::inConfigDir(const std::string& name) const {
    return (fs::path(configDir_) / name).string();
}

bool CourierModule::onSetProtocol(const Protocol& protocol) {
    static const std::map<std::string, std::string> map{
        {"SSLv3", "SSL3+"}, {"TLSv1", "TLSv1+"}, {"TLSv1.1", "TLSv1.1+"}, {"TLSv1.2", "TLSv1.2+"}};
    // Lists from a custom settings file are not checked on the way in.
    if (protocol.protocols.empty())
        throw quelm::ApplicationError("The protocol list is empty.", 1);
    const auto minimum = map.find(protocol.protocols.front());
    if (minimum == map.end())
        throw quelm::ApplicationError(
            (boost::format("Unsupported protocol '%1%'.") % protocol.protocols.front()).str(), 1);

    queueEach("TLS_CIPHER_LIST=", boost::algorithm::join(protocol.ciphers, ":"));
    queueEach("TLS_PROTOCOL=", minimum->second);
    queueEach("TLS_STARTTLS_PROTOCOL=", minimum->second);
    return false;
}

bool CourierModule::onSetDhParam(unsigned size) {
    copyOver(dhParamsPath(size), (fs::path(shareDir_) / "dhparams.pem").string());
    return true;
}

bool CourierModule::onSetCertificate(const TempFilePtr& certificate) {
    if (certificate) {
        const std::string installed = inConfigDir("courier.pem");
        installFile(*certificate, installed);
        queueEach("TLS_CERTFILE=", installed);
        queueEach("TLS_TRUSTCERTS=", installed);
        configs_.front().directives.push_back(Directive{"IMAPDSTARTTLS=", "YES"});
    } else {
        for (Config_& config : configs_) {
            const std::string fallback = (fs::path(shareDir_) / config.defaultCertificate).string();
            config.directives.push_back(Directive{"TLS_CERTFILE=", fallback});
            config.directives.push_back(Directive{"TLS_TRUSTCERTS=", fallback});
        }
    }
    return true;
}

bool CourierModule::commit() {
    bool edited = false;
    for (Config_& config : configs_) {
        std::vector<Directive> directives = std::move(config.directives);
        config.directives.clear();
        if (updateConfigFile(ConfigFile{inConfigDir(config.name), {}, {}}, directives))
            edited = true;
    }
    return edited;
}

namespace courier {

Module& getModule() {
    static CourierModule module;
    return module;
}

RegistryEntry registryEntry() { return {"courier", &getModule}; }

RegistryEntry imapRegistryEntry() { return {"courier-imap", &getModule}; }

} // namespace courier
