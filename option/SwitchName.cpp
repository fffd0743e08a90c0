#include "option/SwitchName.hpp"

#include "option/detail/DisplayName.hpp"

namespace quelm {
namespace option {

std::string switchName(const NontypedOption& option)
{
    return detail::optionSwitchName(option);
}

} // namespace option
} // namespace quelm
