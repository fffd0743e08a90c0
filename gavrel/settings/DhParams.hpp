#pragma once

#include <string>

/// The Diffie-Hellman parameter file of a size in bits, in the panel's etc
/// directory: /usr/local/qlm/etc/dhparams<size>.pem.
std::string dhParamsPath(unsigned size);

/// Whether the file at `path` (symbolic links followed) holds complete
/// Diffie-Hellman parameters: a PEM block "DH PARAMETERS" whose content
/// decodes to a DER sequence of two or three integers (prime, generator and
/// optionally a private value length) that fills it exactly. An empty, cut or
/// foreign file, or anything but a regular file, holds none.
bool holdsDhParams(const std::string& path);
