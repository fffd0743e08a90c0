#include "gavrel/settings/CustomSettings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/split.hpp>

#include "gavrel/settings/ConfigFile.hpp"

namespace {

/// Reads a file up to its end or its first read error; false if it cannot be
/// opened.
bool readUpToError(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

std::string customSettingsPath(const std::string& service) {
    return "/var/lib/quelm/ssl_" + service + ".conf";
}

void saveCustomSettings(const std::string& service, const Protocol& settings) {
    std::vector<Directive> directives{
        {"protocols ", boost::algorithm::join(settings.protocols, " ")},
        {"ciphers ", boost::algorithm::join(settings.ciphers, ":")},
    };
    updateConfigFile(ConfigFile{customSettingsPath(service), {}, {}}, directives);
}

std::unique_ptr<Protocol> parseCustomSettings(std::istream& in) {
    auto settings = std::make_unique<Protocol>();
    std::vector<std::string> pieces;
    for (std::string line; std::getline(in, line);) {
        // Empty pieces stay: "protocols  TLSv1" holds an empty name.
        boost::split(pieces, line, boost::is_any_of(" :"), boost::token_compress_off);
        if (pieces.front() == "protocols")
            settings->protocols.assign(pieces.begin() + 1, pieces.end());
        else if (pieces.front() == "ciphers")
            settings->ciphers.assign(pieces.begin() + 1, pieces.end());
    }
    if (settings->protocols.empty() || settings->ciphers.empty()) return nullptr;
    return settings;
}

std::unique_ptr<Protocol> loadCustomSettings(const std::string& service) {
    std::string text;
    if (!readUpToError(customSettingsPath(service), text)) return nullptr;
    std::istringstream in(text);
    return parseCustomSettings(in);
}

void removeCustomSettings(const std::string& service) {
    std::filesystem::remove(customSettingsPath(service));
}
