#pragma once

#include <string>
#include <vector>

#include "gavrel/settings/Protocol.hpp"
#include "option/NontypedOption.hpp"

/// Whether `name` may stand as one protocol or cipher name in the files the
/// modules write: non-empty and made only of the characters of OpenSSL cipher
/// strings. A line break, ";", a quote or "$(" would otherwise add directives
/// to a server's configuration, or commands to a shell-style file read as root.
bool isCipherStringName(const std::string& name);

/// Notifier of "ciphers" (and first step of "protocols"): refuses the first
/// unfit name as a command-line error naming the option and the name, and
/// whether it was given or printed by the server-preferences tool.
void checkCipherStringNames(const quelm::option::NontypedOption& option, std::vector<std::string>& value);

/// Refuses the first unfit name of a service's stored settings.
void checkCustomSettingsNames(const std::string& service, const Protocol& settings);
