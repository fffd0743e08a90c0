#pragma once

#include <string>

namespace quelm::option::detail {

/// Each answers an empty text for an acceptable name, else why it is refused.
std::string checkLongName(const std::string& name);
std::string checkShortName(char letter);

} // namespace quelm::option::detail
