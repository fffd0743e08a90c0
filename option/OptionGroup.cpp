/*
 * Builds option groups, keeps them registered with their owner, and passes description resets and
 * clash tests up to that owner.
 */
#include "option/OptionGroup.hpp"

namespace quelm::option {

namespace {

// Runs inside the move constructor's initializer list, so the owner is checked before the base
// takes it.
detail::OptionGroupMap* takeOwner(OptionGroup& other) {
    other.ensureOwner();
    return other.owner();
}

} // namespace

OptionGroup::OptionGroup(OptionGroupProperty&& property) : BaseGroup(property.use(), property.takeCaptions()) {
    attach();
}

OptionGroup::OptionGroup(OptionGroup&& other)
    : BaseGroup(takeOwner(other), std::move(other.captionRecord())), OptionMap(std::move(other)) {
    // The moved-from group leaves its owner before this one attaches, so the two are never
    // registered at the same time.
    other.detach();
    attach();
}

OptionGroup::~OptionGroup() { detach(); }

void OptionGroup::attach() { attachNamed(); }

void OptionGroup::resetDescriptions() {
    OptionMap::resetDescriptions();
    ensureOwner();
    owner()->resetDescriptions();
}

void OptionGroup::resetDescription(bool full) {
    OptionMap::resetDescription(full);
    ensureOwner();
    owner()->resetDescription(full);
}

const std::string& OptionGroup::getDescriptionCaption() const {
    static const std::string none;
    const detail::CaptionStorage* captions = findCaptionStorage();
    return captions != nullptr ? captions->caption : none;
}

// Delegates to the owner, so an option in a group is tested against the owner's whole scope and
// not only against this group.
std::string OptionGroup::optionIntersection(const std::string& longName, char letter) const {
    ensureOwner();
    return owner()->optionIntersection(longName, letter);
}

} // namespace quelm::option
