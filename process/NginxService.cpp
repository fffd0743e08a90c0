/*
 * Gives nginx its installation test: installed exactly when /etc/nginx/nginx.conf is a regular
 * file after following links.
 */
#include "process/NginxService.hpp"

namespace fs = boost::filesystem;

namespace quelm::process {

NginxService::NginxService() : Service("nginx") {}

void NginxService::detectInstalled(Info& info) {
    static const fs::path file = "/etc/nginx/nginx.conf";
    detectRegularFile(info, file);
}

} // namespace quelm::process
