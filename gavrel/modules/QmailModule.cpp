#include "gavrel/modules/QmailModule.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include <boost/format.hpp>

#include "app/ApplicationError.hpp"
#include "gavrel/modules/FileModule.hpp"
#include "gavrel/settings/FileReplacement.hpp"
#include "gavrel/settings/InstallFile.hpp"
#include "process/QmailService.hpp"

namespace fs = std::filesystem;

namespace {

quelm::ApplicationError failure(const char* format, const std::string& name) {
    return quelm::ApplicationError((boost::format(format) % name).str(), 1);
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

    if (!isRegularFile(saved) && isRegularFile(used)) {
        // Whatever stands where the copy goes is not ours to replace.
        struct stat st {};
        if (::lstat(saved.c_str(), &st) == 0)
            throw fs::filesystem_error("cannot save the certificate in use", used, saved,
                                       std::make_error_code(std::errc::file_exists));
        install(used, saved);
    }

    if (certificate)
        install(*certificate, used);
    else if (isRegularFile(saved))
        install(saved, used);

    if (isRegularFile(used)) setPermissions(used);
    return true;
}

void QmailModule::install(const std::string& source, const std::string& destination) {
    try {
        lookUpAccounts();
    } catch (const quelm::ApplicationError&) {
        // Without qmail's accounts the copy is still made, readable by root
        // only, and then the missing account is reported.
        installFile(source, destination);
        throw;
    }
    replaceFile(source, destination, FileMode{*uid_, *gid_, 0640}, Links::Replace);
}

void QmailModule::lookUpAccounts() {
    if (!uid_) {
        const passwd* user = ::getpwnam(user_.c_str());
        if (!user) throw failure("User '%1%' doesn't exist.", user_);
        uid_ = user->pw_uid;
    }
    if (!gid_) {
        const group* found = ::getgrnam(group_.c_str());
        if (!found) throw failure("Group '%1%' doesn't exist.", group_);
        gid_ = found->gr_gid;
    }
}

void QmailModule::setPermissions(const std::string& path) {
    lookUpAccounts();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    if (::chown(path.c_str(), *uid_, *gid_) != 0) throw failure("Can't change owner for the file '%1%'.", path);
}

namespace qmail {

Module& getModule() {
    static QmailModule module;
    return module;
}

RegistryEntry registryEntry() { return {"qmail", &getModule}; }

} // namespace qmail
