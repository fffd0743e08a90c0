#pragma once

#include <string>

namespace quelm::option::detail {

/// The names and help texts of one command or option.
struct NameStorage {
    bool hidden = false;   ///< listed only in the full help
    bool disabled = false; ///< left out of every description
    std::string longName;
    char shortName = 0;    ///< 0: no letter
    std::string boostName; ///< derived from the two names, see rebuildBoostName
    std::string description;
    std::string fullDescription;

    /// Each setter returns false and changes nothing when the value is the same.
    bool setLongName(std::string&& name);
    bool setShortName(char letter);
    bool setNames(std::string&& name, char letter);

    /// The name handed to the command-line library. A letter alone becomes
    /// ",x": the library reads a bare "x" as the long option "--x".
    void rebuildBoostName();
};

/// The key under which the library stores an entry of these names: the long
/// name, or "-" and the letter for an entry that has only a letter.
std::string boostKey(const std::string& longName, char letter);

} // namespace quelm::option::detail
