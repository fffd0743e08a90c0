#pragma once

#include <string>

/// The Diffie-Hellman parameter file of a size in bits, in the panel's etc
/// directory: /usr/local/qlm/etc/dhparams<size>.pem.
std::string dhParamsPath(unsigned size);

/// Whether the file at `path` (symbolic links followed) holds
/// Diffie-Hellman parameters that OpenSSL reads: its content is handed to
/// `openssl dhparam` (looked up in PATH), so that the verdict is OpenSSL's
/// own. An empty, cut or foreign file, or anything but a regular file, holds
/// none. When openssl cannot be
/// started or dies of a signal there is no verdict: its launch error is
/// thrown, so that the file is neither kept nor replaced on a guess.
bool holdsDhParams(const std::string& path);
