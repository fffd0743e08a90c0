#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gavrel/modules/Module.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

namespace quelm::files {
class FileReplacement;
}

/// qmail: only its certificate is managed. The certificate qmail had before
/// the first change is saved once, so that going back to the default
/// restores it. Its control directory may be writable by qmail's user, so a
/// certificate there is read only from a regular file, never through a
/// symbolic link: one that would be read is refused.
class QmailModule : public Module {
public:
    static constexpr const char* kControlDir = "/var/qmail/control";

    QmailModule();
    /// Keeps the certificates in `controlDir`, owned by `user` and `group`.
    QmailModule(std::shared_ptr<quelm::process::Service> service, std::string controlDir, std::string user,
                std::string group);

    bool isInstalled() override;
    /// Installs or restores the certificate at once; the running service is
    /// always reloaded.
    bool onSetCertificate(const quelm::files::TempFilePtr& certificate) override;
    std::shared_ptr<quelm::process::Service> getService() override;
    /// Nothing is ever queued.
    bool commit() override;

private:
    /// Puts what `fill` writes at `destination`, whole (see FileReplacement),
    /// readable by qmail's daemons and nobody else: mode 0640, owned by
    /// qmail's user and group, set on the written file before it is renamed
    /// into place.
    void install(const std::string& destination, const std::function<void(quelm::files::FileReplacement&)>& fill);
    /// Looks qmail's user and group up once; throws when either is missing,
    /// or when a look-up fails (with its reason).
    void lookUpAccounts();

    std::shared_ptr<quelm::process::Service> service_;
    std::string controlDir_;
    std::string user_;
    std::string group_;
    /// Looked up on first need; a failed look-up is tried again next time.
    std::optional<uid_t> uid_;
    std::optional<gid_t> gid_;
};

namespace qmail {
Module& getModule();
RegistryEntry registryEntry();
} // namespace qmail
