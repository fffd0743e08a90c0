/*
 * Implements a captioned group of commands that hands most queries to the registry that owns it.
 * Construction takes the captions from the builder and attaches the group. Attaching and each
 * caption change rebuild the together caption, which getDescriptionCaption returns while the
 * group's flag lets its commands be named together. Description resets, clash checks and global
 * option lookups each call ensureOwner and then delegate upward.
 */
#include "option/CommandGroup.hpp"

namespace quelm::option {

CommandGroup::CommandGroup(CommandGroupProperty&& property) : BaseGroup(property.use(), property.takeCaptions()) {
    attach();
}

CommandGroup::~CommandGroup() { detach(); }

void CommandGroup::attach() {
    attachNamed();
    makeTogetherCaption();
}

void CommandGroup::makeTogetherCaption() {
    // Only a named group gets a together caption; for example, "Together" becomes "Together (can
    // be specified together)".
    if (isNamed()) togetherCaption_ = findCaptionStorage()->caption + " (can be specified together)";
}

bool CommandGroup::canBeSpecifiedTogether() const { return ownedCaptions().canBeSpecifiedTogether; }

void CommandGroup::resetDescriptions() {
    CommandMap::resetDescriptions();
    ensureOwner();
    owner()->resetDescriptions();
}

void CommandGroup::resetDescription(bool full) {
    CommandMap::resetDescription(full);
    ensureOwner();
    owner()->resetDescription(full);
}

const std::string& CommandGroup::getDescriptionCaption() const {
    const detail::CaptionStorage& captions = ownedCaptions();
    // The flag is read on each call, so toggling it switches the caption without a rebuild.
    // togetherCaption_ stays empty for an unnamed group.
    return captions.canBeSpecifiedTogether ? togetherCaption_ : captions.caption;
}

std::string CommandGroup::commandIntersection(const std::string& longName, char letter) const {
    ensureOwner();
    return owner()->commandIntersection(longName, letter);
}

std::string CommandGroup::groupIntersection(const std::string& caption) const {
    ensureOwner();
    return owner()->groupIntersection(caption);
}

const NontypedOption* CommandGroup::findGlobalOption(char letter) const {
    ensureOwner();
    // The cast selects the owner's const overload, seen as a CommandMap.
    return static_cast<const detail::CommandMap*>(owner())->findGlobalOption(letter);
}

const NontypedOption* CommandGroup::findGlobalOption(const std::string& name) const {
    ensureOwner();
    return static_cast<const detail::CommandMap*>(owner())->findGlobalOption(name);
}

NontypedOption* CommandGroup::findGlobalOption(char letter) {
    ensureOwner();
    return owner()->findGlobalOption(letter);
}

NontypedOption* CommandGroup::findGlobalOption(const std::string& name) {
    ensureOwner();
    return owner()->findGlobalOption(name);
}

void CommandGroup::captionChanged() {
    // The together caption is remade before descriptions are reset, so the reset picks up the new
    // caption.
    makeTogetherCaption();
    resetDescriptions();
}

} // namespace quelm::option
