/*
 * Builds the messages for options that conflict, must appear together, or depend on others. Each
 * list is written by a stream operator that quotes every switch name and joins them with commas
 * and a final " and ".
 */
#include "option/VectorFormatter.hpp"

#include "option/Errors.hpp"
#include "option/detail/DisplayName.hpp"

#include <boost/format.hpp>

namespace quelm::option {

namespace {

// Namespace-scope strings, because VectorFormatter only keeps references to them and these must
// outlive each formatting call.
const std::string kSeparator = ", ";
const std::string kLastSeparator = " and ";

VectorFormatter<std::reference_wrapper<const NontypedOption>> formatted(const OptionList& options) {
    return {options, kLastSeparator, kSeparator};
}

} // namespace

std::ostream& operator<<(std::ostream& out, const VectorFormatter<std::reference_wrapper<const NontypedOption>>& list) {
    const std::size_t count = list.items.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Before every item but the first, the last one gets " and " and the others ", ". Three
        // items give '--a', '--b' and '--c', and an empty list writes nothing.
        if (i != 0) out << (i + 1 == count ? list.lastSeparator : list.separator);
        out << '\'' << detail::optionSwitchName(list.items[i].get()) << '\'';
    }
    return out;
}

void throwOptionConflict(const OptionList& options) {
    throw OptionConflictError(
        (boost::format("The options %1% cannot be specified together.") % formatted(options)).str());
}

void throwOptionRequirement(const OptionList& options) {
    throw OptionRequirementError(
        (boost::format("The options %1% should be specified together.") % formatted(options)).str());
}

void throwOptionDependence(const OptionList& required, const OptionList& dependent) {
    // The dependent options come first in the text, although required is the first parameter.
    throw OptionDependenceError((boost::format("The option %1% requires the option %2% to be specified.") %
                                 formatted(dependent) % formatted(required))
                                    .str());
}

} // namespace quelm::option
