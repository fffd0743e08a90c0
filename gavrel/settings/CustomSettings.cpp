#include "gavrel/settings/CustomSettings.hpp"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <string_view>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/format.hpp>

#include "gavrel/settings/ConfigFile.hpp"
#include "files/LineReader.hpp"
#include "files/RootFile.hpp"
#include "log/Logger.hpp"

using quelm::files::FileError;
using quelm::files::LineReader;
using quelm::files::Links;
using quelm::files::openRootFile;
using quelm::files::RefusedWay;
using quelm::files::RegularFile;
using quelm::files::removeRootFile;

namespace {

/// The longest line that counts: far more than any list a save writes from
/// one command-line argument (at most 128 KiB on Linux); longer lines are
/// read only so far.
constexpr std::size_t kLongestLine = 1 << 20;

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

namespace {

/// Takes the lines of a custom settings file one by one.
class Parser {
public:
    /// Whether `line` sets a list: the line a save rewrites is the one read,
    /// the first that carries the key as the editor matches it, whatever
    /// else the file holds.
    bool counts(std::string_view line) { return find(line) != nullptr; }

    void take(std::string_view line) {
        Wanted* wanted = find(line);
        if (!wanted) return;
        wanted->found = true;
        // A file written by hand may end its lines with CR LF.
        if (line.back() == '\r') line.remove_suffix(1);
        // The names follow the key's name and the blank or tab after it.
        const std::string value(line.substr(std::min(line.size(), line.find_first_not_of(" \t") + wanted->key.size())));
        boost::split(pieces_, value, boost::is_any_of(" :"), boost::token_compress_off);
        // Runs of separators separate: they leave no empty names behind.
        std::copy_if(pieces_.begin(), pieces_.end(), std::back_inserter(wanted->names),
                     [](const std::string& name) { return !name.empty(); });
    }

    /// Null unless both lists hold a name.
    std::unique_ptr<Protocol> result() {
        if (settings_->protocols.empty() || settings_->ciphers.empty()) return nullptr;
        return std::move(settings_);
    }

private:
    struct Wanted {
        const std::string& key;
        std::vector<std::string>& names;
        bool found;
    };

    Wanted* find(std::string_view line) {
        const auto it = std::find_if(std::begin(wanted_), std::end(wanted_),
                                     [&](const Wanted& w) { return !w.found && lineCarriesKey(line, w.key); });
        return it == std::end(wanted_) ? nullptr : it;
    }

    std::unique_ptr<Protocol> settings_ = std::make_unique<Protocol>();
    Wanted wanted_[2] = {{kProtocolsKey, settings_->protocols, false}, {kCiphersKey, settings_->ciphers, false}};
    std::vector<std::string> pieces_;
};

/// Reads the lines of an open settings file; the reason it cannot be
/// used, or an empty one.
std::string parseLines(int fd, Parser& parser) {
    LineReader reader(fd, kLongestLine);
    std::string_view line;
    off_t offset = 0;
    while (reader.next(line, offset)) {
        // A long line is passed over unless it might be one that counts.
        if (reader.cut() && (parser.counts(line) || reader.cutInIndentation()))
            return "a line longer than " + std::to_string(kLongestLine) + " bytes";
        parser.take(line);
    }
    return reader.error() ? std::strerror(reader.error()) : "";
}

} // namespace

std::unique_ptr<Protocol> loadCustomSettings(const std::string& service) {
    return loadCustomSettingsFile(customSettingsPath(service));
}

std::unique_ptr<Protocol> loadCustomSettingsFile(const std::string& path) {
    RegularFile file;
    try {
        file = openRootFile(path, Links::Follow);
    } catch (const FileError& e) {
        // Settings that others could have put there are never applied.
        file.failure = e.reason();
    }
    if (file.missing()) return nullptr;
    Parser parser;
    if (file.opened()) file.failure = parseLines(file.fd.get(), parser);
    if (!file.failure.empty()) {
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::WARNING)
            << boost::format("Ignoring the custom settings file '%1%': %2%.") % path % file.failure;
        return nullptr;
    }
    return parser.result();
}

void removeCustomSettings(const std::string& service) {
    const std::string path = customSettingsPath(service);
    try {
        removeRootFile(path);
    } catch (const RefusedWay& e) {
        BOOST_LOG_SEV(quelm::log::logger(), quelm::log::WARNING)
            << boost::format("Not removing the custom settings file '%1%': %2%.") % path % e.reason();
    }
}
