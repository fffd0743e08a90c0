#include "gavrel/modules/QmailModule.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "error/ApplicationError.hpp"
#include "files/Descriptor.hpp"
#include "files/FileReplacement.hpp"
#include "files/RootFile.hpp"
#include "process/QmailService.hpp"

using quelm::files::Acl;
using quelm::files::Descriptor;
using quelm::files::FileMode;
using quelm::files::FileReplacement;
using quelm::files::Links;
using quelm::files::openRootFile;
using quelm::files::readError;
using quelm::files::RegularFile;
using quelm::files::TempFilePtr;
using quelm::files::Use;

namespace fs = std::filesystem;

namespace {

/// An account of qmail's that the user or group database does not hold.
class MissingAccount : public quelm::ApplicationError {
public:
    MissingAccount(const char* format, const std::string& name)
        : quelm::ApplicationError((boost::format(format) % name).str(), 1) {}
};

/// The entry of `name` that `find` (getpwnam_r or getgrnam_r) gives, or null
/// when the database holds no such account. A look-up that failed (no
/// descriptor left to read the database, say) is no answer: it throws with
/// its reason, `kind` naming what was looked up.
template <typename Entry, typename Find>
const Entry* lookUp(Find find, const std::string& name, const char* kind, Entry& entry, std::vector<char>& buffer) {
    for (buffer.resize(16384);; buffer.resize(buffer.size() * 2)) {
        Entry* found = nullptr;
        const int error = find(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (found) return found;
        if (error == ERANGE && buffer.size() < (1u << 24)) continue;
        // The values that mean "no such account", as the manual lists them.
        if (error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM) return nullptr;
        throw quelm::ApplicationError(
            (boost::format("Can not look up the %1% '%2%': %3%.") % kind % name % std::strerror(error)).str(), 1);
    }
}

/// Opens the certificate at `path` for reading, or gives an empty descriptor
/// when nothing stands there. Only root may control the way to it (it is read
/// in order to be saved and replaced), and a symbolic link there is never
/// followed: it is refused. Any other failure is refused too: a certificate
/// that is there but could not be read must not count as none, or it would be
/// replaced unsaved.
Descriptor openCertificate(const std::string& path) {
    RegularFile file = openRootFile(path, Links::Replace, Use::Write);
    if (!file.opened() && !file.missing()) throw readError(path, file.failure);
    return std::move(file.fd);
}

} // namespace

QmailModule::QmailModule()
    : QmailModule(std::make_shared<quelm::process::QmailService>(), kControlDir, "qmaild", "qmail") {}

QmailModule::QmailModule(std::shared_ptr<quelm::process::Service> service, std::string controlDir, std::string user,
                         std::string group)
    : service_(std::move(service)), controlDir_(std::move(controlDir)), user_(std::move(user)),
      group_(std::move(group)) {}

bool QmailModule::isInstalled() { return service_->isInstalled(); }

std::shared_ptr<quelm::process::Service> QmailModule::getService() { return service_; }

bool QmailModule::commit() { return false; }

bool QmailModule::onSetCertificate(const TempFilePtr& certificate) {
    const std::string saved = (fs::path(controlDir_) / "default_servercert.pem").string();
    const std::string used = (fs::path(controlDir_) / "servercert.pem").string();
    // qmail's files are read, saved and replaced by name in its control
    // directory: each goes through a door that refuses it unless only root
    // controls the way.
    struct stat st {};
    const bool savedPresent = ::lstat(saved.c_str(), &st) == 0;
    if (!savedPresent || !S_ISREG(st.st_mode)) {
        const Descriptor in(openCertificate(used));
        if (in.get() >= 0) {
            // Whatever stands where the copy goes is not ours to replace.
            if (savedPresent)
                throw fs::filesystem_error("cannot save the certificate in use", used, saved,
                                           std::make_error_code(std::errc::file_exists));
            install(saved, [&](FileReplacement& out) { out.copy(in.get(), 0, -1, used); });
        }
    }

    if (certificate) {
        install(used, [&](FileReplacement& out) { out.copyFile(*certificate); });
    } else {
        const Descriptor in(openCertificate(saved));
        if (in.get() >= 0) install(used, [&](FileReplacement& out) { out.copy(in.get(), 0, -1, saved); });
    }
    return true;
}

void QmailModule::install(const std::string& destination, const std::function<void(FileReplacement&)>& fill) {
    FileReplacement out(destination, Links::Replace);
    out.existing(); // nothing is copied over what cannot be replaced
    fill(out);
    try {
        lookUpAccounts();
    } catch (const MissingAccount&) {
        // Without qmail's accounts the copy is still made, readable by root
        // only, and then the missing account is reported. A look-up that
        // failed says nothing of the accounts: nothing is put in place.
        out.commit(FileMode{0, 0, 0600, Acl::ModeOnly});
        throw;
    }
    out.commit(FileMode{*uid_, *gid_, 0640, Acl::ModeOnly});
}

void QmailModule::lookUpAccounts() {
    std::vector<char> buffer;
    if (!uid_) {
        passwd entry{};
        const passwd* user = lookUp(::getpwnam_r, user_, "user", entry, buffer);
        if (!user) throw MissingAccount("User '%1%' doesn't exist.", user_);
        uid_ = user->pw_uid;
    }
    if (!gid_) {
        group entry{};
        const group* found = lookUp(::getgrnam_r, group_, "group", entry, buffer);
        if (!found) throw MissingAccount("Group '%1%' doesn't exist.", group_);
        gid_ = found->gr_gid;
    }
}

namespace qmail {

Module& getModule() {
    static QmailModule module;
    return module;
}

RegistryEntry registryEntry() { return {"qmail", &getModule}; }

} // namespace qmail
