/*
 * Extends the option registry with a list of option groups. Option lookups search the registry's
 * own options first and then each group in registration order. Group lookups go by caption.
 * Descriptions are built from the own options followed by each visible group's section. Adding a
 * group checks its caption through groupIntersection, which a derived registry supplies, and any
 * change to the group list drops the cached descriptions. Groups are held as plain pointers, so
 * the move constructor and the destructor repoint or clear each listed group's owner.
 */
#include "option/detail/OptionGroupMap.hpp"

#include "option/Errors.hpp"
#include "option/NontypedOption.hpp"
#include "option/OptionGroup.hpp"
#include "option/detail/ObjectList.hpp"

#include <boost/format.hpp>

#include <utility>

namespace quelm::option::detail {

namespace {
// Both templates take the searched key as %1%.
const char* const kOptionNotFound = "The option '%1%' not found.";
const char* const kGroupNotFound = "The option group '%1%' not found.";
} // namespace

// The source's list is cleared so that its destructor does not reset the owners of groups it no
// longer holds; each moved group is then pointed at the new registry.
OptionGroupMap::OptionGroupMap(OptionGroupMap&& other) noexcept
    : OptionMap(std::move(other)), groups_(std::move(other.groups_)) {
    other.groups_.clear();
    for (OptionGroup* group : groups_) group->setOwner(this);
}

// Each listed group forgets this registry, so no group keeps a pointer to it once it is gone.
OptionGroupMap::~OptionGroupMap() {
    for (OptionGroup* group : groups_) group->setOwner(nullptr);
}

// The base adds this registry's own visible options first. describeGroups then appends each
// visible group's non-empty section, or adopts the first such section when the own options added
// nothing.
OptionGroupMap::DescriptionPtr OptionGroupMap::fillDescription(DescriptionPtr description, unsigned width, bool full) {
    return describeGroups(OptionMap::fillDescription(description, width, full), groups_, width, full);
}

// The clash test runs before the empty-caption test, and addToList throws ObjectNameError before
// anything is listed or reset.
void OptionGroupMap::add(OptionGroup& group) {
    const std::string& caption = captionOf(group);
    addToList(groups_, group, groupIntersection(caption), !caption.empty());
    // Cached descriptions lack the new group's section, so they are dropped.
    resetDescriptions();
}

// Removing a group that is not listed changes neither the list nor the cached descriptions.
void OptionGroupMap::remove(const OptionGroup& group) {
    if (eraseFrom(groups_, group)) resetDescriptions();
}

// Calling through OptionMap* selects the base's lookup, both for own options and for each group,
// so this overload does not recurse. The first match wins, and own options shadow group options.
NontypedOption* OptionGroupMap::findOption(char letter) {
    return findInGroups<NontypedOption>(static_cast<OptionMap*>(this), groups_,
                                        [&](OptionMap* map) { return map->findOption(letter); });
}

// A one-character name is taken as a letter, both here and in each group.
NontypedOption* OptionGroupMap::findOption(const std::string& name) {
    return findInGroups<NontypedOption>(static_cast<OptionMap*>(this), groups_,
                                        [&](OptionMap* map) { return map->findOption(name); });
}

// Both names must belong to the same option; an option that matches on only one of them is
// skipped.
NontypedOption* OptionGroupMap::findOption(const std::string& longName, char letter) {
    return findInGroups<NontypedOption>(static_cast<OptionMap*>(this), groups_,
                                        [&](OptionMap* map) { return map->findOption(longName, letter); });
}

// A key such as "-x" is looked up as letter x, and any other key as a long name, in own options
// first and then in each group.
NontypedOption* OptionGroupMap::findOptionByKey(const std::string& key) {
    return findInGroups<NontypedOption>(static_cast<OptionMap*>(this), groups_,
                                        [&](OptionMap* map) { return findByKey(map->options(), key); });
}

// The const forms reuse the mutable search, which changes no state.
const NontypedOption* OptionGroupMap::findOption(char letter) const {
    return const_cast<OptionGroupMap*>(this)->findOption(letter);
}
const NontypedOption* OptionGroupMap::findOption(const std::string& name) const {
    return const_cast<OptionGroupMap*>(this)->findOption(name);
}
const NontypedOption* OptionGroupMap::findOption(const std::string& longName, char letter) const {
    return const_cast<OptionGroupMap*>(this)->findOption(longName, letter);
}

// Throws ObjectNotFoundError naming the letter when neither the own options nor any group has it.
NontypedOption& OptionGroupMap::getOption(char letter) {
    return foundOrThrow(findOption(letter), kOptionNotFound, searchKey(letter));
}
NontypedOption& OptionGroupMap::getOption(const std::string& name) {
    return foundOrThrow(findOption(name), kOptionNotFound, name);
}
NontypedOption& OptionGroupMap::getOption(const std::string& longName, char letter) {
    // The message names the letter when one is given: ("verbose", 'v') reports "v", and
    // ("verbose", 0) reports "verbose".
    return foundOrThrow(findOption(longName, letter), kOptionNotFound, searchKey(longName, letter));
}
const NontypedOption& OptionGroupMap::getOption(char letter) const {
    return const_cast<OptionGroupMap*>(this)->getOption(letter);
}
const NontypedOption& OptionGroupMap::getOption(const std::string& name) const {
    return const_cast<OptionGroupMap*>(this)->getOption(name);
}
const NontypedOption& OptionGroupMap::getOption(const std::string& longName, char letter) const {
    return const_cast<OptionGroupMap*>(this)->getOption(longName, letter);
}

// Returns the first group whose caption is exactly equal, in registration order; the options
// inside groups play no part.
OptionGroup* OptionGroupMap::findGroup(const std::string& caption) { return findByCaption(groups_, caption); }
// Matches a substring of the caption, so an empty text matches the first listed group.
OptionGroup* OptionGroupMap::findGroupContaining(const std::string& text) { return findContaining(groups_, text); }
const OptionGroup* OptionGroupMap::findGroup(const std::string& caption) const {
    return findByCaption(groups_, caption);
}
const OptionGroup* OptionGroupMap::findGroupContaining(const std::string& text) const {
    return findContaining(groups_, text);
}
OptionGroup& OptionGroupMap::getGroup(const std::string& caption) {
    return foundOrThrow(findGroup(caption), kGroupNotFound, caption);
}
OptionGroup& OptionGroupMap::getGroupContaining(const std::string& text) {
    return foundOrThrow(findGroupContaining(text), kGroupNotFound, text);
}
const OptionGroup& OptionGroupMap::getGroup(const std::string& caption) const {
    return const_cast<OptionGroupMap*>(this)->getGroup(caption);
}
const OptionGroup& OptionGroupMap::getGroupContaining(const std::string& text) const {
    return const_cast<OptionGroupMap*>(this)->getGroupContaining(text);
}

// Checks own options, then each group's own options in turn, and stops at the first clash. The
// qualified call uses only each group's own list, whatever OptionGroup adds.
std::string OptionGroupMap::localOptionIntersection(const std::string& longName, char letter) const {
    std::string clash = OptionMap::localOptionIntersection(longName, letter);
    for (auto it = groups_.begin(); clash.empty() && it != groups_.end(); ++it)
        clash = (*it)->OptionMap::localOptionIntersection(longName, letter);
    return clash;
}

// Captions are compared exactly. The result is the display name of the first listed group with
// that caption, or empty.
std::string OptionGroupMap::localGroupIntersection(const std::string& caption) const {
    return captionIntersection(groups_, caption);
}

// Resets own options first, then each group's. A misused option throws out of the loop, and later
// groups are then left unreset.
void OptionGroupMap::resetValues() {
    OptionMap::resetValues();
    for (OptionGroup* group : groups_) group->resetValues();
}

} // namespace quelm::option::detail
