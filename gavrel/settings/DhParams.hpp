#pragma once

#include <string>

/// The Diffie-Hellman parameter file of a size in bits, in the panel's etc
/// directory: /usr/local/qlm/etc/dhparams<size>.pem.
std::string dhParamsPath(unsigned size);

/// The smallest Diffie-Hellman parameters that the servers take at their
/// default security level; nginx does not start with smaller ones.
constexpr unsigned kMinDhParamsSize = 2048;

/// The largest Diffie-Hellman parameters, in bits, that OpenSSL uses: with
/// larger ones every DHE handshake fails ("modulus too large").
constexpr unsigned kMaxDhParamsSize = 10000;

/// Whether the regular file open as `fd` holds PEM Diffie-Hellman parameters
/// whose prime has `bits` bits, at most kMaxDhParamsSize, as OpenSSL's
/// library reads them for a TLS server, that every server takes: in its first
/// PEM block, which is its only block of DH parameters, and every block
/// reads. X9.42 parameters do not count: a reader that asks for plain DH
/// parameters refuses them. An empty, cut, foreign or larger-than-64-KiB file
/// holds none. The file is read from its start, whatever the descriptor's
/// position, which is left alone.
bool holdsDhParams(int fd, unsigned bits);
