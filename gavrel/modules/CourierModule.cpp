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
#include "files/Descriptor.hpp"
#include "files/FileReplacement.hpp"
#include "files/InstallFile.hpp"
#include "files/LineReader.hpp"
#include "files/RootFile.hpp"
#include "process/CourierService.hpp"

using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::installFile;
using quelm::files::LineReader;
using quelm::files::Links;
using quelm::files::openRootFile;
using quelm::files::readError;
using quelm::files::RegularFile;
using quelm::files::TempFilePtr;
using quelm::files::Use;

namespace fs = std::filesystem;

namespace {

/// Replaces `destination` with a copy of `source` as copying over it would:
/// an existing file keeps its mode and owner, a new one takes the source's
/// mode and root as owner. The copy is moved into place whole, and a symbolic
/// link at the destination is replaced, not followed. Only root may control
/// the way to either file: nothing is read from one that others could swap.
void copyOver(const std::string& source, const std::string& destination) {
    FileReplacement out(destination, Links::Replace);
    const struct stat* old = out.existing();
    const struct stat copied = out.copyFile(source);
    out.commit(old ? FileMode{old->st_uid, old->st_gid, static_cast<mode_t>(old->st_mode & 0777)}
                   : FileMode{0, 0, static_cast<mode_t>(copied.st_mode & 0777)});
}

/// What is kept of one line while counting: enough for any key after any
/// sane indentation, so that a long line costs no more than this.
constexpr std::size_t kKeptOfALine = 1 << 16;

/// The queue for one file, each directive once for every line of the file
/// that carries its key, or once when none does. Courier reads its files as
/// shell assignments, where the last line of a key wins, so every such line
/// must take the new value. The file is read line by line, as the editor
/// reads it. Nothing of it is read unless only root controls the way to
/// it. A file that cannot be opened counts no lines: the editor then reports
/// why.
std::vector<Directive> forEveryLine(const std::string& path, const std::vector<Directive>& queued) {
    std::vector<std::size_t> lines(queued.size(), 0);
    const RegularFile in = openRootFile(path, Links::Follow, Use::Write);
    if (in.opened()) {
        LineReader reader(in.fd.get(), kKeptOfALine);
        std::string_view line;
        off_t offset = 0;
        while (reader.next(line, offset)) {
            // A line cut short within its indentation cannot be judged.
            if (reader.cutInIndentation())
                throw readError(path, "a line is indented by more than " + std::to_string(kKeptOfALine) + " bytes");
            // The editor gives a line to the first directive that it carries.
            for (std::size_t i = 0; i < queued.size(); ++i) {
                if (lineCarriesKey(line, queued[i].key)) {
                    ++lines[i];
                    break;
                }
            }
        }
        if (reader.error()) throw readError(path, std::strerror(reader.error()));
    }
    std::vector<Directive> directives;
    for (std::size_t i = 0; i < queued.size(); ++i)
        directives.insert(directives.end(), std::max<std::size_t>(lines[i], 1), queued[i]);
    return directives;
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
        const std::string path = inConfigDir(config.name);
        const std::vector<Directive> queued = std::move(config.directives);
        config.directives.clear();
        std::vector<Directive> directives = forEveryLine(path, queued);
        if (updateConfigFile(ConfigFile{path, {}, {}}, directives)) edited = true;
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
