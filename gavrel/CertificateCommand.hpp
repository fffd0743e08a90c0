#pragma once

#include <string>

#include "gavrel/OptionParser.hpp"

/// Validator of the file options: an empty value, or a path naming a regular
/// file (links followed).
bool validateIsFile(const quelm::option::NontypedOption& option, const std::string& value);

/// Checks the given certificate against its key, puts certificate, key and
/// chain into one private file beside the certificate and hands it to every
/// selected service; without a certificate the services go back to their
/// default one. A refusal is logged, sets exit code 1 and touches no service.
bool installCertificate(const OptionParser::CommandGroup_config::Command_certificate& command);
