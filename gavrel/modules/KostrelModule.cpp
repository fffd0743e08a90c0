/*
 * Configures the installer's settings file as NAME=value lines, with no service to reload. By
 * default its path comes from root's home directory, and an empty path makes the module count as
 * not installed.
 */
#include "gavrel/modules/KostrelModule.hpp"

#include <pwd.h>

#include <filesystem>
#include <utility>

#include <boost/algorithm/string/join.hpp>

KostrelModule::KostrelModule() : KostrelModule(kostrel::rcPath("root")) {}

// rcPath is copied, not moved, because it is read again for the installed flag.
KostrelModule::KostrelModule(std::string rcPath) : FileModule(ConfigFile{rcPath, {}, {}}, !rcPath.empty()) {}

bool KostrelModule::onSetProtocol(const Protocol& protocol) {
    // The protocols are joined with spaces, so {"TLSv1.1", "TLSv1.2"} becomes "TLSv1.1 TLSv1.2".
    queue("SSL_PROTOCOLS=", boost::algorithm::join(protocol.protocols, " "));
    queue("SSL_CIPHERS=", boost::algorithm::join(protocol.ciphers, ":"));
    return false;
}

namespace kostrel {

std::string rcPath(const std::string& user) {
    const passwd* entry = ::getpwnam(user.c_str());
    // A missing user, or a missing or empty home directory, yields "".
    if (!entry || !entry->pw_dir || !*entry->pw_dir) return "";
    // A home directory of "/root/" still gives "/root/.kostrelrc".
    return (std::filesystem::path(entry->pw_dir) / ".kostrelrc").string();
}

Module& getModule() {
    static KostrelModule module;
    return module;
}

RegistryEntry registryEntry() { return {"kostrel", &getModule}; }

} // namespace kostrel
