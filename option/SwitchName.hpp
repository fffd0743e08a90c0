#pragma once

#include <string>

namespace quelm::option {

class NontypedOption;

/// How messages name an option: "--" and the long name, else "-" and the
/// letter, else "--???"; empty for an option without names at all.
std::string switchName(const NontypedOption& option);

} // namespace quelm::option
