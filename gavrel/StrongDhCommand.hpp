#pragma once

#include <string>

#include "gavrel/OptionParser.hpp"

/// Validator of --dhparams-size: refuses a size below kMinDhParamsSize or
/// above kMaxDhParamsSize, so that nothing is generated or configured for it.
bool validateDhParamsSize(const quelm::option::NontypedOption& option, const unsigned& size);

/// Makes sure the Diffie-Hellman parameters of the chosen size exist,
/// generating them when missing (no file with parameters of that size that
/// servers read) or asked for, and hands the size to every selected service.
/// A failed check or generation leaves the command with its error, as does a
/// file the way to which root does not control alone (RefusedWay), before
/// anything of it is read or generated.
bool configureStrongDh(const OptionParser::CommandGroup_config::Command_strong_dh& command);

/// Generates parameters of `size` bits with `openssl dhparam` and puts them at
/// `path` (or the file its links name, where root controls them), readable by
/// all. openssl writes them on its standard output into a new file beside
/// it, and they are checked to hold parameters of that size before they
/// replace it,
/// so a failed or interrupted run never leaves a partial or empty file there.
/// Something other than a regular file at `path` is refused before openssl
/// runs. Throws quelm::process::ExitCodeError when openssl fails, its launch
/// error when it cannot start, and quelm::ApplicationError when the
/// parameters are incomplete or cannot be put in place.
void generateDhParams(const std::string& path, unsigned size);
