#pragma once

#include "gavrel/OptionParser.hpp"

/// Asks every selected service to switch TLS compression off.
bool disableTlsCompression(const OptionParser::CommandGroup_config::Command_disable_tls_compression& command);
