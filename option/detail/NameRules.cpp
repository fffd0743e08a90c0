/*
 * Checks a proposed long name or letter and answers an error text when it is refused, or an empty
 * one when it is accepted.
 */
#include "option/detail/NameRules.hpp"

#include <boost/format.hpp>

namespace quelm::option::detail {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string badCharacter(const std::string& name, char c) {
    return (boost::format("The string ('%1%') is bad for a long name, because the character ('%2%') is not allowed.") %
            name % c)
        .str();
}

} // namespace

std::string checkShortName(char letter) {
    // Only an ASCII letter passes; digits, dashes, underscores and blanks are refused.
    if (isAsciiLetter(letter)) return {};
    return (boost::format("The character ('%1%') is bad for a short name.") % letter).str();
}

std::string checkLongName(const std::string& name) {
    // Lengths 0 and 1 are refused first, so front() and back() below always have a character.
    if (name.size() < 2)
        return (boost::format(
                    "The string ('%1%') is bad for a long name, because the length should be more than 1 character.") %
                name)
            .str();
    // Every character must be an ASCII letter, a digit, '-' or '_'; the first one that is not gets
    // named.
    for (char c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '-' && c != '_') return badCharacter(name, c);
    }
    const char first = name.front();
    const char last = name.back();
    // Dash and underscore may appear only inside the name, and a digit may not come first, e.g.
    // "1a" names '1'.
    if (first == '-' || first == '_') return badCharacter(name, first);
    if (last == '-' || last == '_') return badCharacter(name, last);
    if (isAsciiDigit(first)) return badCharacter(name, first);
    return {};
}

} // namespace quelm::option::detail
