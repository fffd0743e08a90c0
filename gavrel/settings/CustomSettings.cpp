#include "gavrel/settings/CustomSettings.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/format.hpp>

#include "gavrel/settings/ConfigFile.hpp"
#include "gavrel/settings/RegularFile.hpp"
#include "log/Logger.hpp"

namespace {

/// A settings file is two short lines; anything much larger is not one.
constexpr std::size_t kSettingsLimit = 64 * 1024;

} // namespace

std::string customSettingsPath(const std::string& service) { return "/var/lib/quelm/ssl_" + service + ".conf"; }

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
        // A file written by hand may end its lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        boost::split(pieces, line, boost::is_any_of(" :"), boost::token_compress_off);
        std::vector<std::string>* names = pieces.front() == "protocols" ? &settings->protocols
                                          : pieces.front() == "ciphers" ? &settings->ciphers
                                                                        : nullptr;
        if (!names) continue;
        // Runs of separators separate: they leave no empty names behind.
        names->clear();
        std::copy_if(pieces.begin() + 1, pieces.end(), std::back_inserter(*names),
                     [](const std::string& name) { return !name.empty(); });
    }
    if (settings->protocols.empty() || settings->ciphers.empty()) return nullptr;
    return settings;
}

std::unique_ptr<Protocol> loadCustomSettings(const std::string& service) {
    const std::string path = customSettingsPath(service);
    const FileText file = readRegularFile(path, kSettingsLimit);
    if (file.missing) return nullptr;
    if (!file.read()) {
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::WARNING)
            << boost::format("Ignoring the custom settings file '%1%': %2%.") % path % file.failure;
        return nullptr;
    }
    std::istringstream in(file.text);
    return parseCustomSettings(in);
}

void removeCustomSettings(const std::string& service) {
    // Only a file or a link: unlink refuses a directory, even an empty one.
    const std::string path = customSettingsPath(service);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw std::filesystem::filesystem_error("cannot remove", path, std::error_code(errno, std::generic_category()));
}
