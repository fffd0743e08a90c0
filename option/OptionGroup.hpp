#pragma once

#include "option/detail/BaseGroup.hpp"
#include "option/detail/CaptionStorageSetter.hpp"
#include "option/detail/OptionGroupMap.hpp"

#include <string>

namespace quelm::option {

/// The builder of an option group.
class OptionGroupProperty : public detail::BaseGroupProperty<OptionGroupProperty, detail::OptionGroupMap>,
                            public detail::CaptionStorageSetter<detail::GroupPropertyStrategy<OptionGroupProperty>> {
public:
    OptionGroupProperty(detail::OptionGroupMap* owner, const char* caption) : BaseGroupProperty(owner, caption) {}
    OptionGroupProperty(OptionGroupProperty&&) noexcept = default;
};

/// A captioned group of options inside another option registry.
class OptionGroup : public detail::BaseGroup<OptionGroup, detail::OptionGroupMap>,
                    public detail::CaptionStorageSetter<detail::GroupStrategy<OptionGroup>>,
                    public detail::OptionMap {
public:
    explicit OptionGroup(OptionGroupProperty&& property);
    /// Takes over another group's owner, caption and options.
    OptionGroup(OptionGroup&& other);
    OptionGroup(const OptionGroup&) = delete;
    OptionGroup& operator=(const OptionGroup&) = delete;
    ~OptionGroup() override;

    /// Registers a named group with its owner.
    virtual void attach();

    void resetDescriptions() override;
    void resetDescription(bool full) override;
    const std::string& getDescriptionCaption() const override;
    std::string optionIntersection(const std::string& longName, char letter) const override;

    /// Called by the caption setters after a real change.
    void captionChanged() { resetDescriptions(); }
};

} // namespace quelm::option
