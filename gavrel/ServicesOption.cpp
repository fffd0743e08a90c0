#include "gavrel/ServicesOption.hpp"

#include <algorithm>
#include <locale>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/program_options/errors.hpp>
#include <boost/tokenizer.hpp>

#include "gavrel/modules/ModuleRegistry.hpp"
#include "log/Logger.hpp"
#include "option/NontypedProperty.hpp"

using quelm::log::logger;
using Strings = std::vector<std::string>;

void parseStringVector(const quelm::option::NontypedOption&, Strings& value, const Strings& tokens) {
    const boost::char_separator<char> separators(" \t:");
    for (const std::string& token : tokens) {
        const boost::tokenizer<boost::char_separator<char>> pieces(token, separators);
        value.insert(value.end(), pieces.begin(), pieces.end());
    }
}

quelm::option::TypedProperty<Strings> makeServicesProperty(quelm::option::Command& owner) {
    quelm::option::NontypedProperty property(&owner, "services", "s");
    property.description("Process only selected services.").valueName("SERVICES").composing(true).multitoken(true);
    quelm::option::TypedProperty<Strings> typed(std::move(property));
    typed.parser(parseStringVector).defaultValue(defaultServices).notifier(filterServices).validator(validateServices);
    return typed;
}

std::tuple<Strings, std::string> defaultServices(const quelm::option::NontypedOption&) {
    Strings names;
    for (const auto& entry : moduleRegistry()) names.push_back(entry.first);
    return {names, ""};
}

void filterServices(const quelm::option::NontypedOption&, Strings& value) {
    const ModuleRegistry& registry = moduleRegistry();
    Strings kept;
    for (std::string& name : value) {
        boost::algorithm::to_lower(name, std::locale::classic());
        const auto found = registry.find(name);
        if (found == registry.end()) {
            BOOST_LOG_SEV(logger(), quelm::log::WARNING) << "Ignore unknown service " << name;
            continue;
        }
        if (!found->second().isInstalled()) {
            BOOST_LOG_SEV(logger(), quelm::log::DEBUG) << "Skip " << name << ", because it isn't installed.";
            continue;
        }
        kept.push_back(name);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    value = std::move(kept);
}

bool validateServices(const quelm::option::NontypedOption&, const Strings& value) {
    if (value.empty()) throw boost::program_options::error("No supported services supplied.");
    return true;
}
