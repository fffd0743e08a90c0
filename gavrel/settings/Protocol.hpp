#pragma once

#include <string>
#include <vector>

/// The protocols and ciphers handed to a module. Protocols are canonical names
/// oldest first (or, from a custom settings file, as stored there); ciphers are
/// OpenSSL names, always written joined by ":".
struct Protocol {
    std::vector<std::string> protocols;
    std::vector<std::string> ciphers;
};
