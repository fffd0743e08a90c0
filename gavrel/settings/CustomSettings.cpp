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
#include "files/RegularFile.hpp"
#include "log/Logger.hpp"

using quelm::files::FileText;
using quelm::files::readRegularFile;

namespace {

/// A settings file is two short lines; anything much larger is not one.
constexpr std::size_t kSettingsLimit = 64 * 1024;

/// The keys of the two lines, as the editor matches and writes them.
const std::string kProtocolsKey = "protocols ";
const std::string kCiphersKey = "ciphers ";

} // namespace

std::string customSettingsPath(const std::string& service) { return "/var/lib/quelm/ssl_" + service + ".conf"; }

void saveCustomSettings(const std::string& service, const Protocol& settings) {
    std::vector<Directive> directives{
        {kProtocolsKey, boost::algorithm::join(settings.protocols, " ")},
        {kCiphersKey, boost::algorithm::join(settings.ciphers, ":")},
    };
    updateConfigFile(ConfigFile{customSettingsPath(service), {}, {}}, directives);
}

std::unique_ptr<Protocol> parseCustomSettings(std::istream& in) {
    auto settings = std::make_unique<Protocol>();
    struct Wanted {
        const std::string& key;
        std::vector<std::string>& names;
        bool found;
    } wanted[] = {{kProtocolsKey, settings->protocols, false}, {kCiphersKey, settings->ciphers, false}};
    std::vector<std::string> pieces;
    for (std::string line; std::getline(in, line);) {
        // The line a save rewrites is the one read: the first that carries
        // the key as the editor matches it, whatever else the file holds.
        const auto it = std::find_if(std::begin(wanted), std::end(wanted),
                                     [&](const Wanted& w) { return !w.found && lineCarriesKey(line, w.key); });
        if (it == std::end(wanted)) continue;
        it->found = true;
        // A file written by hand may end its lines with CR LF.
        if (line.back() == '\r') line.pop_back();
        // The names follow the key's name and the blank or tab after it.
        std::string value = line.substr(std::min(line.size(), line.find_first_not_of(" \t") + it->key.size()));
        boost::split(pieces, value, boost::is_any_of(" :"), boost::token_compress_off);
        // Runs of separators separate: they leave no empty names behind.
        std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(it->names),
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
