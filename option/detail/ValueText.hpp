#pragma once

#include <boost/algorithm/string/join.hpp>
#include <boost/lexical_cast.hpp>

#include <string>
#include <vector>

namespace quelm::option::detail {

/// How the help shows a fallback value: "0"/"1" for a switch, the number in
/// the global locale, the text itself, or a list's items joined by blanks.
template <class T>
std::string valueText(const T& value) {
    return boost::lexical_cast<std::string>(value);
}

inline std::string valueText(const std::string& value) { return value; }

inline std::string valueText(const std::vector<std::string>& value) { return boost::algorithm::join(value, " "); }

} // namespace quelm::option::detail
