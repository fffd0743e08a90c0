#include "gavrel/SetCommand.hpp"

#include <algorithm>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>
#include <boost/program_options/errors.hpp>

#include "gavrel/CipherNames.hpp"
#include "gavrel/HestornShow.hpp"
#include "gavrel/ServicesOption.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"
#include "gavrel/settings/CustomSettings.hpp"
#include "gavrel/settings/ProtocolDictionary.hpp"
#include "log/Logger.hpp"
#include "option/VectorFormatter.hpp"

using quelm::log::logger;
using Strings = std::vector<std::string>;
using Command_set = OptionParser::CommandGroup_config::Command_set;

void OptionParser::initCommandSet() {
    Command_set& set = config.set;
    set.skip_ciphers_protocols.description("Skip configuring protocols and ciphers.");
    set.ciphers.description("Set selected SSL ciphers.")
        .valueName("CIPHERS")
        .composing(true)
        .multitoken(true)
        .defaultValue(defaultCiphers)
        .parser(parseStringVector)
        .notifier(checkCipherStringNames);
    set.protocols.description("Set selected SSL protocols.")
        .valueName("PROTOCOLS")
        .composing(true)
        .multitoken(true)
        .defaultValue(defaultProtocols)
        .parser(parseStringVector)
        .notifier(normalizeProtocols);
    set.custom.description("Save per-service ciphers and protocols.");
    set.no_custom.description("Reset custom per-service ciphers and protocols to default.");
    set.description("Set protocols and ciphers.")
        .validator([&set](auto&, auto&) { return validateSetCommand(set); })
        .executor([&set](auto&, auto&) { return setCiphersAndProtocols(set); });
}

bool validateSetCommand(const Command_set& set) {
    if (set.custom.isSpecified() && set.no_custom.isSpecified())
        quelm::option::throwOptionConflict({set.custom, set.no_custom});
    return true;
}

namespace {

/// A service's stored settings, or null; unfit names fail the service.
std::unique_ptr<Protocol> loadCheckedSettings(const std::string& service) {
    std::unique_ptr<Protocol> stored = loadCustomSettings(service);
    if (stored) checkCustomSettingsNames(service, *stored);
    return stored;
}

struct StoredElsewhere {
    std::unique_ptr<Protocol> settings;
    std::string name;
};

/// The stored settings of another name of the service's module that is not
/// among `selected` (those have their own turn in the pass), or none. Such a
/// name shares the service's files: the panel-wide values would overwrite its
/// settings there, and its next run would put them back.
StoredElsewhere storedUnderOtherName(const std::string& service, const Strings& selected) {
    for (const std::string& other : otherNamesOfModule(service)) {
        if (std::find(selected.begin(), selected.end(), other) != selected.end()) continue;
        if (std::unique_ptr<Protocol> stored = loadCheckedSettings(other)) return {std::move(stored), other};
    }
    return {};
}

} // namespace

bool setCiphersAndProtocols(Command_set& set) {
    if (set.skip_ciphers_protocols.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Skip configuring Ciphers and Protocols.";
        return true;
    }
    const Protocol protocol{set.protocols.value(), set.ciphers.value()};
    if (protocol.protocols.empty()) throw boost::program_options::error("No supported protocols supplied.");
    if (protocol.ciphers.empty()) throw boost::program_options::error("No supported ciphers supplied.");
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "ciphers: " << boost::algorithm::join(protocol.ciphers, ":");
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "protocols: " << boost::algorithm::join(protocol.protocols, " ");
    BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Configure Ciphers and Protocols.";

    // Courier is one module under two names, and a later call of its handler
    // replaces what an earlier one queued. Custom settings stored under one
    // name must still win, so a name without any leaves such a module alone
    // once custom settings have configured it in this pass.
    std::map<const Module*, std::string> customised;
    const bool given = set.protocols.isSpecified() || set.ciphers.isSpecified();
    for (const std::string& name : set.services.value()) {
        BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "=> " << name << ".";
        Module& module = getModule(name);
        if (set.custom.value()) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> Save custom ciphers and protocols.";
            saveCustomSettings(name, protocol);
            module.setProtocol(name, protocol);
            continue;
        }
        if (set.no_custom.value()) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> Remove custom ciphers and protocols.";
            removeCustomSettings(name);
        } else {
            std::unique_ptr<Protocol> stored;
            try {
                stored = loadCheckedSettings(name);
            } catch (const std::exception& e) {
                reportFailure(name, e);
                continue;
            }
            if (stored) {
                BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "===> ciphers and protocols were not changed for '"
                                                           << name << "', because of custom configuration is used.";
                module.setProtocol(name, *stored);
                customised.emplace(&module, name);
                continue;
            }
        }
        const auto owner = customised.find(&module);
        if (owner != customised.end()) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG)
                << "===> ciphers and protocols were not changed for '" << name
                << "', because of custom configuration of '" << owner->second << "' is used.";
            continue;
        }
        if (!given) {
            StoredElsewhere other;
            try {
                other = storedUnderOtherName(name, set.services.value());
            } catch (const std::exception& e) {
                reportFailure(name, e);
                continue;
            }
            if (other.settings) {
                BOOST_LOG_SEV(logger(), quelm::log::DEBUG)
                    << "===> ciphers and protocols were not changed for '" << name
                    << "', because of custom configuration of '" << other.name << "' is used.";
                module.setProtocol(name, *other.settings);
                continue;
            }
        }
        module.setProtocol(name, protocol);
    }
    return true;
}

void normalizeProtocols(const quelm::option::NontypedOption& option, Strings& value) {
    checkCipherStringNames(option, value);
    const ProtocolDictionary& dictionary = ProtocolDictionary::instance();
    std::set<std::string> enabled;
    std::set<std::string> disabled;
    for (const std::string& token : value) {
        std::string name = token;
        const bool disables = !name.empty() && name[0] == '!';
        if (disables) name.erase(0, 1);
        boost::algorithm::to_lower(name, std::locale::classic());
        const auto found = dictionary.lowerNames.find(name);
        if (found == dictionary.lowerNames.end()) {
            BOOST_LOG_SEV(logger(), quelm::log::WARNING) << "Ignoring unsuppored protocol: " << name;
            continue;
        }
        (disables ? disabled : enabled).insert(found->second);
    }
    if (!enabled.empty() && !disabled.empty())
        throw boost::program_options::error(
            (boost::format("Illegal mix of certificate and disable(!) protocols in '%1%'.") %
             boost::algorithm::join(value, ":"))
                .str());
    value.clear();
    for (const std::string& name : dictionary.names) {
        if (disabled.empty() ? enabled.count(name) != 0 : disabled.count(name) == 0) value.push_back(name);
    }
}

namespace {

std::tuple<Strings, std::string> panelDefault(const quelm::option::NontypedOption& option, const char* key) {
    Strings value;
    const std::string text = findShowValue(getHestornShowOutput(), key);
    if (!text.empty()) parseStringVector(option, value, {text});
    return {value, ""};
}

} // namespace

std::tuple<Strings, std::string> defaultProtocols(const quelm::option::NontypedOption& option) {
    return panelDefault(option, "ssl-protocols:");
}

std::tuple<Strings, std::string> defaultCiphers(const quelm::option::NontypedOption& option) {
    return panelDefault(option, "ssl-ciphers:");
}
