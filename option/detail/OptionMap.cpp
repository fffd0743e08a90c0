/*
 * Keeps a registry's options as non-owning pointers in registration order. Adding checks names,
 * lookups go by letter, name or both, and resetValues ends a pass for every option. Adding asks
 * the derived registry's optionIntersection for a clash, and any change to the list drops the
 * cached descriptions.
 */
#include "option/detail/OptionMap.hpp"

#include "option/Errors.hpp"
#include "option/NontypedOption.hpp"
#include "option/detail/ObjectList.hpp"

#include <boost/format.hpp>

#include <utility>

namespace quelm::option::detail {

namespace {
const char* const kOptionNotFound = "The option '%1% not found.";
} // namespace

// The source's list is cleared so that its destructor cannot reset the owner of options now held
// here.
OptionMap::OptionMap(OptionMap&& other) noexcept
    : DescriptionMapStorage(std::move(other)), options_(std::move(other.options_)) {
    other.options_.clear();
    for (NontypedOption* option : options_) option->setOwner(this);
}

// Each listed option forgets this registry as its owner.
OptionMap::~OptionMap() {
    for (NontypedOption* option : options_) option->setOwner(nullptr);
}

// Width plays no part here. Options that are unowned, unnamed or disabled are left out, and so are
// hidden ones unless the description is full.
OptionMap::DescriptionPtr OptionMap::fillDescription(DescriptionPtr description, unsigned, bool full) {
    describe(*description, options_, full);
    return description;
}

// The clash test runs first, so an unnamed option that clashes reports the clash rather than the
// missing name.
void OptionMap::add(NontypedOption& option) {
    addToList(options_, option, optionIntersection(longNameOf(option), letterOf(option)), isNamed(option));
    resetDescriptions();
}

void OptionMap::remove(const NontypedOption& option) {
    if (eraseFrom(options_, option)) resetDescriptions();
}

// Linear scans in registration order. Letter 0 finds the first option whose letter is 0.
const NontypedOption* OptionMap::findOption(char letter) const { return findByLetter(options_, letter); }
const NontypedOption* OptionMap::findOption(const std::string& name) const { return findByName(options_, name); }
// The option must match both the long name and the letter.
const NontypedOption* OptionMap::findOption(const std::string& longName, char letter) const {
    return findByNames(options_, longName, letter);
}
NontypedOption* OptionMap::findOption(char letter) { return findByLetter(options_, letter); }
NontypedOption* OptionMap::findOption(const std::string& name) { return findByName(options_, name); }
NontypedOption* OptionMap::findOption(const std::string& longName, char letter) {
    return findByNames(options_, longName, letter);
}

const NontypedOption& OptionMap::getOption(char letter) const {
    return const_cast<OptionMap*>(this)->getOption(letter);
}
const NontypedOption& OptionMap::getOption(const std::string& name) const {
    return const_cast<OptionMap*>(this)->getOption(name);
}
const NontypedOption& OptionMap::getOption(const std::string& longName, char letter) const {
    return const_cast<OptionMap*>(this)->getOption(longName, letter);
}
// Get forms throw ObjectNotFoundError where the find forms return null.
NontypedOption& OptionMap::getOption(char letter) {
    return foundOrThrow(findOption(letter), kOptionNotFound, searchKey(letter));
}
NontypedOption& OptionMap::getOption(const std::string& name) {
    return foundOrThrow(findOption(name), kOptionNotFound, name);
}
NontypedOption& OptionMap::getOption(const std::string& longName, char letter) {
    return foundOrThrow(findOption(longName, letter), kOptionNotFound, searchKey(longName, letter));
}

// Looks only at this registry's own options; which wider scope add checks is decided by the
// derived optionIntersection.
std::string OptionMap::localOptionIntersection(const std::string& longName, char letter) const {
    return nameIntersection(options_, longName, letter);
}

void OptionMap::resetValues() {
    // An unusable option throws at once, and options after it stay unreset.
    for (NontypedOption* option : options_) {
        if (!option->isUsable()) throwOptionMisuse(*option);
        NontypedStorage& state = option->nontypedStorage();
        // The given and assigned flags are still set while the resetter runs, and are cleared only
        // after it.
        option->resetValue();
        state.given = false;
        state.assigned = false;
    }
}

} // namespace quelm::option::detail
