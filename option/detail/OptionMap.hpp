#pragma once

#include "option/detail/DescriptionMapStorage.hpp"

#include <string>
#include <vector>

namespace quelm::option {

class NontypedOption;

namespace detail {

/// A registry of options, the mirror image of CommandMap.
class OptionMap : public DescriptionMapStorage {
public:
    OptionMap() = default;
    /// The moved options are pointed at the new registry.
    OptionMap(OptionMap&& other) noexcept;
    ~OptionMap() override;

    DescriptionPtr fillDescription(DescriptionPtr description, unsigned width, bool full) override;

    /// Answers the display name of a clashing object, or "".
    virtual std::string optionIntersection(const std::string& longName, char letter) const = 0;

    void add(NontypedOption& option);
    void remove(const NontypedOption& option);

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

    std::string localOptionIntersection(const std::string& longName, char letter) const;

    /// Ends a pass for every listed option: its resetter, then its flags.
    void resetValues();

    const std::vector<NontypedOption*>& options() const { return options_; }

private:
    std::vector<NontypedOption*> options_;
};

} // namespace detail
} // namespace quelm::option
