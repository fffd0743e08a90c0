#pragma once

#include <string>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "gavrel/settings/Protocol.hpp"

namespace quelm::test {

/// The protocols and ciphers given to a test driver as "PROTO,PROTO" and
/// "CIPHER:CIPHER".
inline Protocol protocolFromArguments(const std::string& protocols, const std::string& ciphers) {
    Protocol protocol;
    boost::split(protocol.protocols, protocols, boost::is_any_of(","));
    boost::split(protocol.ciphers, ciphers, boost::is_any_of(":"));
    return protocol;
}

} // namespace quelm::test
