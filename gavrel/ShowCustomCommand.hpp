#pragma once

#include <ostream>
#include <string>

#include "gavrel/OptionParser.hpp"
#include "gavrel/settings/Protocol.hpp"

/// Lists whether each selected service carries custom protocols and ciphers.
/// Reads only the settings files: no service is changed or reloaded.
bool showCustomServices(const OptionParser::CommandGroup_show::Command_custom& command);

/// Writes one service's line ("custom" when `custom` is given, else
/// "default") and logs its custom lists at INFO.
void showCustomService(std::ostream& out, const std::string& name, const Protocol* custom);
