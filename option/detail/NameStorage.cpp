/*
 * Keeps the two names of a command or option and rebuilds the library name after each real change.
 */
#include "option/detail/NameStorage.hpp"

namespace quelm::option::detail {

bool NameStorage::setLongName(std::string&& name) {
    // An equal value answers false, so the name setter calls changed only on a real change.
    if (name == longName) return false;
    longName = std::move(name);
    rebuildBoostName();
    return true;
}

bool NameStorage::setShortName(char letter) {
    if (letter == shortName) return false;
    shortName = letter;
    rebuildBoostName();
    return true;
}

bool NameStorage::setNames(std::string&& name, char letter) {
    if (name == longName && letter == shortName) return false;
    longName = std::move(name);
    shortName = letter;
    rebuildBoostName();
    return true;
}

void NameStorage::rebuildBoostName() {
    boostName = longName;
    if (shortName != 0) boostName.append(1, ',').append(1, shortName);
}

std::string boostKey(const std::string& longName, char letter) {
    // e.g. ("set", 'a') gives "set", ("", 'l') gives "-l", and ("", 0) gives the empty string.
    if (!longName.empty() || letter == 0) return longName;
    return std::string(1, '-') + letter;
}

} // namespace quelm::option::detail
