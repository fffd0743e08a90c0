#pragma once

#include <string>

/// The Diffie-Hellman parameter file of a size in bits, in the panel's etc
/// directory: /usr/local/qlm/etc/dhparams<size>.pem.
std::string dhParamsPath(unsigned size);
