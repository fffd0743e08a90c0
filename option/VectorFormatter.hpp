#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quelm::option {

class NontypedOption;

/// Writes a list into a stream: items joined by separator, the last one by
/// lastSeparator ("'--a', '--b' and '--c'").
template <class Item>
struct VectorFormatter {
    const std::vector<Item>& items;
    const std::string& lastSeparator;
    const std::string& separator;
};

using OptionList = std::vector<std::reference_wrapper<const NontypedOption>>;

/// Each option as its switch name in single quotes.
std::ostream& operator<<(std::ostream& out, const VectorFormatter<std::reference_wrapper<const NontypedOption>>& list);

/// Raise the errors of options that exclude one another, that belong
/// together, or that depend on others; they never return.
[[noreturn]] void throwOptionConflict(const OptionList& options);
[[noreturn]] void throwOptionRequirement(const OptionList& options);
[[noreturn]] void throwOptionDependence(const OptionList& required, const OptionList& dependent);

} // namespace quelm::option
