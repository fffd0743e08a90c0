#include "gavrel/modules/CourierModule.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>

#include "error/ApplicationError.hpp"
#include "gavrel/settings/DhParams.hpp"
#include "files/FileReplacement.hpp"
#include "files/InstallFile.hpp"
#include "process/CourierService.hpp"

using quelm::files::Acl;
using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::installFile;
using quelm::files::Links;
using quelm::files::TempFilePtr;

namespace fs = std::filesystem;

namespace {

/// Replaces `destination` with a copy of `source` as copying over it would:
/// an existing file keeps its mode, owner and ACL, a new one takes the source's
/// mode and root as owner. The copy is moved into place whole, and a symbolic
/// link at the destination is replaced, not followed. Only root may control
/// the way to either file: nothing is read from one that others could swap.
void copyOver(const std::string& source, const std::string& destination) {
    FileReplacement out(destination, Links::Replace);
    const struct stat* old = out.existing();
    const struct stat copied = out.copyFile(source);
    out.commit(old ? FileMode{old->st_uid, old->st_gid, static_cast<mode_t>(old->st_mode & 0777), Acl::Kept}
                   : FileMode{0, 0, static_cast<mode_t>(copied.st_mode & 0777), Acl::Kept});
}

} // namespace

CourierModule::CourierModule()
    : CourierModule(std::make_shared<quelm::process::CourierService>(), kConfigDir, kShareDir) {}

CourierModule::CourierModule(std::shared_ptr<quelm::process::Service> service, std::string configDir,
                             std::string shareDir)
    : service_(std::move(service)), configDir_(std::move(configDir)),
      shareDir_(std::move(shareDir)), configs_{{"imapd-ssl", "imapd.pem", {}}, {"pop3d-ssl", "pop3d.pem", {}}} {}

bool CourierModule::isInstalled() { return service_->isInstalled(); }

std::shared_ptr<quelm::process::Service> CourierModule::getService() { return service_; }

void CourierModule::queue(Config_& config, const std::string& key, const std::string& value) {
    // Both service names lead here, so a pass may queue a key twice; the later
    // value replaces the earlier, and the file gets the key once.
    const auto queued = std::find_if(config.directives.begin(), config.directives.end(),
                                     [&](const Directive& d) { return d.key == key; });
    if (queued != config.directives.end())
        queued->value = value;
    else
        config.directives.push_back(Directive{key, value});
}

void CourierModule::queueEach(const std::string& key, const std::string& value) {
    for (Config_& config : configs_) queue(config, key, value);
}

std::string CourierModule::inConfigDir(const std::string& name) const { return (fs::path(configDir_) / name).string(); }

bool CourierModule::onSetProtocol(const Protocol& protocol) {
    static const std::map<std::string, std::string> map{
        {"SSLv3", "SSL3+"}, {"TLSv1", "TLSv1+"}, {"TLSv1.1", "TLSv1.1+"}, {"TLSv1.2", "TLSv1.2+"}};
    // Lists from a custom settings file are not checked on the way in.
    if (protocol.protocols.empty()) throw quelm::ApplicationError("The protocol list is empty.", 1);
    const auto minimum = map.find(protocol.protocols.front());
    if (minimum == map.end())
        throw quelm::ApplicationError((boost::format("Unsupported protocol '%1%'.") % protocol.protocols.front()).str(),
                                      1);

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
        queue(configs_.front(), "IMAPDSTARTTLS=", "YES");
    } else {
        for (Config_& config : configs_) {
            const std::string fallback = (fs::path(shareDir_) / config.defaultCertificate).string();
            queue(config, "TLS_CERTFILE=", fallback);
            queue(config, "TLS_TRUSTCERTS=", fallback);
        }
    }
    return true;
}

bool CourierModule::commit() {
    bool edited = false;
    for (Config_& config : configs_) {
        std::vector<Directive> directives = std::move(config.directives);
        config.directives.clear();
        // Courier reads its files as shell assignments, where the last line
        // of a key wins: every such line takes the new value.
        if (updateConfigFile(ConfigFile{inConfigDir(config.name), {}, {}}, directives, Lines::Every)) edited = true;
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
