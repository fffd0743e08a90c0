/*
 * Models the dovecot service, which counts as installed when /etc/dovecot/dovecot.conf is a
 * regular file.
 */
#include "process/DovecotService.hpp"

namespace fs = boost::filesystem;

namespace quelm::process {

DovecotService::DovecotService() : Service("dovecot") {}

void DovecotService::detectInstalled(Info& info) {
    static const fs::path file = fs::path("/etc/dovecot") / "dovecot.conf";
    detectRegularFile(info, file);
}

} // namespace quelm::process
