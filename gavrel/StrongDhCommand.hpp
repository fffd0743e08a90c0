#pragma once

#include <string>

#include "gavrel/OptionParser.hpp"

/// Makes sure the Diffie-Hellman parameters of the chosen size exist,
/// generating them when missing or asked for, and hands the size to every
/// selected service. A failed generation leaves the command with its error.
bool configureStrongDh(const OptionParser::CommandGroup_config::Command_strong_dh& command);

/// Generates parameters of `size` bits with `openssl dhparam` and puts them at
/// `path`, readable by all. They are written to a new file beside `path` that
/// replaces it only once complete, so a failed or interrupted run never
/// leaves a partial file there. Throws quelm::process::ExitCodeError when
/// openssl fails, its launch error when it cannot start, and
/// quelm::ApplicationError when the file cannot be put in place.
void generateDhParams(const std::string& path, unsigned size);
