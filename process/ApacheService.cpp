/*
 * Detects Apache by probing two paths for its control program, keeps the first one found, and
 * reads the version by running that program with -v. apachectl() and detectVersion call
 * ensureInstalled first, so apachectl_ is set before use.
 */
#include "process/ApacheService.hpp"

#include <boost/filesystem/operations.hpp>

#include "process/detail/ProgramVersion.hpp"

namespace fs = boost::filesystem;

namespace quelm::process {

ApacheService::ApacheService() : Service("httpd") {}

const std::string& ApacheService::apachectl() {
    ensureInstalled();
    return apachectl_;
}

void ApacheService::detectInstalled(Info& info) {
    // Clears earlier results so that a new detection starts from scratch.
    resetState(info);
    info.installed = false;
    // Distributions name the control program either way; any file type counts.
    for (const char* path : {"/usr/sbin/apache2ctl", "/usr/sbin/apachectl"}) {
        boost::system::error_code error;
        // The error_code overload reports a missing or unreadable path through the status type
        // instead of throwing.
        const fs::file_type type = fs::status(path, error).type();
        // Paths are tried in order, so apache2ctl wins when both exist.
        if (type != fs::status_error && type != fs::file_not_found) {
            apachectl_ = path;
            info.installed = true;
            break;
        }
    }
    info.installedKnown = true;
}

void ApacheService::detectVersion(Info& info) {
    ensureInstalled();
    // All three numbers are required, so "Apache/2.4" does not match.
    static const boost::regex pattern(R"(Server version:\s+\w+/(\d+)\.(\d+)\.(\d+))");
    detail::readProgramVersion(apachectl_, {"-v"}, pattern, "Unable to parse apache version: ", info.version,
                               info.versionString);
    Service::detectVersion(info);
}

} // namespace quelm::process
