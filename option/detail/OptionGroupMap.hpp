/*
 * Declares the group-aware option registry. Its option lookups hide OptionMap's and also search
 * the groups, and it adds group lookups by exact caption or by caption substring. Find forms
 * answer null when nothing matches; get forms throw ObjectNotFoundError instead.
 */
#pragma once

#include "option/detail/OptionMap.hpp"

namespace quelm::option {

class OptionGroup;

namespace detail {

/// A registry of options that also holds option groups, the mirror image of
/// CommandGroupMap.
class OptionGroupMap : public OptionMap {
public:
    OptionGroupMap() = default;
    // Moved groups are pointed at the new registry.
    OptionGroupMap(OptionGroupMap&& other) noexcept;
    // Clears the owner of each listed group.
    ~OptionGroupMap() override;

    DescriptionPtr fillDescription(DescriptionPtr description, unsigned width, bool full) override;

    // Supplied by a derived registry: the display name of a group whose caption clashes, or empty.
    // add consults it before listing a group.
    virtual std::string groupIntersection(const std::string& caption) const = 0;

    using OptionMap::add;
    using OptionMap::remove;
    void add(OptionGroup& group);
    void remove(const OptionGroup& group);

    // These hide OptionMap's lookups of the same signatures. A call through an OptionMap pointer
    // or reference still searches only the own options.
    const NontypedOption* findOption(char letter) const;
    const NontypedOption* findOption(const std::string& name) const;
    const NontypedOption* findOption(const std::string& longName, char letter) const;
    NontypedOption* findOption(char letter);
    NontypedOption* findOption(const std::string& name);
    NontypedOption* findOption(const std::string& longName, char letter);
    const NontypedOption& getOption(char letter) const;
    const NontypedOption& getOption(const std::string& name) const;
    const NontypedOption& getOption(const std::string& longName, char letter) const;
    NontypedOption& getOption(char letter);
    NontypedOption& getOption(const std::string& name);
    NontypedOption& getOption(const std::string& longName, char letter);
    /// Finds an option under a key of the command-line library.
    NontypedOption* findOptionByKey(const std::string& key);

    const OptionGroup* findGroup(const std::string& caption) const;
    const OptionGroup* findGroupContaining(const std::string& text) const;
    OptionGroup* findGroup(const std::string& caption);
    OptionGroup* findGroupContaining(const std::string& text);
    const OptionGroup& getGroup(const std::string& caption) const;
    const OptionGroup& getGroupContaining(const std::string& text) const;
    OptionGroup& getGroup(const std::string& caption);
    OptionGroup& getGroupContaining(const std::string& text);

    // Hides the base version to also cover the groups' own options; this is separate from the
    // virtual optionIntersection.
    std::string localOptionIntersection(const std::string& longName, char letter) const;
    std::string localGroupIntersection(const std::string& caption) const;

    void resetValues();

    const std::vector<OptionGroup*>& groups() const { return groups_; }

private:
    // Non-owning pointers in registration order; the order decides which group a lookup finds
    // first.
    std::vector<OptionGroup*> groups_;
};

} // namespace detail
} // namespace quelm::option
