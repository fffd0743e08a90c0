#include "gavrel/settings/ProtocolDictionary.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

const ProtocolDictionary& ProtocolDictionary::instance() {
    static const ProtocolDictionary dictionary;
    return dictionary;
}

ProtocolDictionary::ProtocolDictionary() {
    std::vector<std::string> pieces;
    boost::split(pieces, "SSLv3 TLSv1 TLSv1.1 TLSv1.2", boost::is_any_of(" "), boost::token_compress_on);
    for (const std::string& name : pieces) {
        if (name.empty()) continue;
        names.push_back(name);
        lowerNames.emplace(boost::to_lower_copy(name, std::locale::classic()), name);
    }
}
