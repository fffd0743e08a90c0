#pragma once

#include <map>
#include <string>
#include <vector>

/// The protocol names the tool knows, in canonical form, oldest first.
struct ProtocolDictionary {
    /// Canonical names in order.
    std::vector<std::string> names;
    /// Lower-case name -> canonical name.
    std::map<std::string, std::string> lowerNames;

    static const ProtocolDictionary& instance();

private:
    ProtocolDictionary();
};
