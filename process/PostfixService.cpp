/*
 * Detects Postfix through postconf: installed when that path is a regular file, with the version
 * parsed from 'postconf -d mail_version'.
 */
#include "process/PostfixService.hpp"

#include "process/detail/ProgramVersion.hpp"

namespace quelm::process {

PostfixService::PostfixService() : Service("postfix") {}

const std::string& PostfixService::postconf() const { return postconf_; }

void PostfixService::detectInstalled(Info& info) { detectRegularFile(info, postconf_); }

void PostfixService::detectVersion(Info& info) {
    // A missing postconf throws here, so the version stays unknown for a retry.
    ensureInstalled();
    static const boost::regex pattern(R"(mail_version\s=\s(\d+)\.(\d+)\.(\d+))");
    detail::readProgramVersion(postconf_, {"-d", "mail_version"}, pattern,
                               "Unable to parse postfix version: ", info.version, info.versionString);
    Service::detectVersion(info);
}

} // namespace quelm::process
