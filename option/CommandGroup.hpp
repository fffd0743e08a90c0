#pragma once

#include "option/detail/BaseGroup.hpp"
#include "option/detail/CaptionStorageSetter.hpp"
#include "option/detail/CommandGroupMap.hpp"

#include <string>

namespace quelm::option {

class CommandGroup;

/// The builder of a command group.
class CommandGroupProperty : public detail::BaseGroupProperty<CommandGroupProperty, detail::CommandGroupMap>,
                             public detail::CaptionStorageSetter<detail::GroupPropertyStrategy<CommandGroupProperty>> {
public:
    CommandGroupProperty(detail::CommandGroupMap* owner, const char* caption) : BaseGroupProperty(owner, caption) {}
    CommandGroupProperty(CommandGroupProperty&&) noexcept = default;
};

/// A captioned group of commands; its flag lets them be named together.
class CommandGroup : public detail::BaseGroup<CommandGroup, detail::CommandGroupMap>,
                     public detail::CaptionStorageSetter<detail::GroupStrategy<CommandGroup>>,
                     public detail::CommandMap {
public:
    explicit CommandGroup(CommandGroupProperty&& property);
    CommandGroup(const CommandGroup&) = delete;
    CommandGroup& operator=(const CommandGroup&) = delete;
    ~CommandGroup() override;

    /// Registers a named group with its owner and makes its together caption.
    virtual void attach();

    using CaptionStorageSetter::canBeSpecifiedTogether;
    bool canBeSpecifiedTogether() const override;
    void resetDescriptions() override;
    void resetDescription(bool full) override;
    const std::string& getDescriptionCaption() const override;
    std::string commandIntersection(const std::string& longName, char letter) const override;
    std::string groupIntersection(const std::string& caption) const override;
    const NontypedOption* findGlobalOption(char letter) const override;
    const NontypedOption* findGlobalOption(const std::string& name) const override;
    NontypedOption* findGlobalOption(char letter) override;
    NontypedOption* findGlobalOption(const std::string& name) override;

    /// Called by the caption setters after a real change.
    void captionChanged();

private:
    void makeTogetherCaption();

    std::string togetherCaption_;
};

} // namespace quelm::option
