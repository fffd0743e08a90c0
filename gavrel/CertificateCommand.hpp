#pragma once

#include <ostream>
#include <string>

#include "gavrel/OptionParser.hpp"

/// Validator of the file options: an empty value, or a path naming a regular
/// file (links followed).
bool validateIsFile(const quelm::option::NontypedOption& option, const std::string& value);

/// What `openssl md5` prints for the RSA modulus of `file`, read as `type`
/// ("x509" or "rsa"). Only the printed text counts, not how the programs
/// ended; a program that cannot be started raises boost::process::process_error.
std::string getModulusDigest(const std::string& type, const std::string& file);

/// Appends the bytes of the file `path` to `out`; true for an empty path.
/// A file that cannot be read is logged and gives false.
bool copyFileToStream(std::ostream& out, const std::string& path);

/// Checks the given certificate against its key, puts certificate, key and
/// chain into one private file beside the certificate and hands it to every
/// selected service; without a certificate the services go back to their
/// default one. Its own failures are logged and leave the services alone.
bool installCertificate(const OptionParser::CommandGroup_config::Command_certificate& command);
