#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "gavrel/OptionParser.hpp"

/// Refuses "custom" together with "no-custom".
bool validateSetCommand(const OptionParser::CommandGroup_config::Command_set& set);

/// Gives each selected service its protocols and ciphers: the given or
/// panel-wide ones, or the service's stored custom ones. In place of the
/// panel-wide ones, a service also takes those stored under another name of
/// its module (Courier's two) that the pass does not select.
bool setCiphersAndProtocols(OptionParser::CommandGroup_config::Command_set& set);

/// Notifier of "protocols": canonical names in the vocabulary's order, either
/// the enabled ones or all but the "!"-disabled ones.
void normalizeProtocols(const quelm::option::NontypedOption& option, std::vector<std::string>& value);

/// The panel-wide protocols and ciphers, from the server-preferences tool.
std::tuple<std::vector<std::string>, std::string> defaultProtocols(const quelm::option::NontypedOption& option);
std::tuple<std::vector<std::string>, std::string> defaultCiphers(const quelm::option::NontypedOption& option);
