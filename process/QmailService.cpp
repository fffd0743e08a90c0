/*
 * Gives qmail its installation test: installed exactly when /var/qmail/bin/qmail-start is a
 * regular file after following links.
 */
#include "process/QmailService.hpp"

namespace fs = boost::filesystem;

namespace quelm::process {

QmailService::QmailService() : Service("qmail") {}

void QmailService::detectInstalled(Info& info) {
    static const fs::path file = "/var/qmail/bin/qmail-start";
    detectRegularFile(info, file);
}

} // namespace quelm::process
