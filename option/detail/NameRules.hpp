#pragma once

#include <string>

namespace quelm {
namespace option {
namespace detail {

/// Each answers an empty text for an acceptable name, else why it is refused.
std::string checkLongName(const std::string& name);
std::string checkShortName(char letter);

} // namespace detail
} // namespace option
} // namespace quelm
