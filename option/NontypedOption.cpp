/*
 * Holds an option's untyped state and registers it with its owner.
 */
#include "option/NontypedOption.hpp"

namespace quelm::option {

NontypedOption::NontypedOption(detail::OptionMap* owner, std::unique_ptr<detail::NameStorage> names,
                               std::unique_ptr<detail::NontypedStorage> settings) noexcept
    : BaseNameObject(owner, std::move(names)), nontypedStorage_(std::move(settings)) {}

NontypedOption::~NontypedOption() { detach(); }

void NontypedOption::attach() { attachNamed(); }

bool NontypedOption::isSpecified() const {
    ensureUsable();
    // No record yet means the option was never given.
    return nontypedStorage_ && nontypedStorage_->given;
}

detail::NontypedStorage& NontypedOption::nontypedStorage() {
    // Created on first use, so isSpecified and isAssigned read false until something writes it.
    if (!nontypedStorage_) nontypedStorage_ = std::make_unique<detail::NontypedStorage>();
    return *nontypedStorage_;
}

} // namespace quelm::option
