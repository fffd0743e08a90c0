/*
 * Exposes the detail rule that names an option in messages under the public option namespace.
 */
#include "option/SwitchName.hpp"

#include "option/detail/DisplayName.hpp"

namespace quelm::option {

std::string switchName(const NontypedOption& option) { return detail::optionSwitchName(option); }

} // namespace quelm::option
