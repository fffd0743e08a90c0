#pragma once

#include "option/detail/CommandGroupMap.hpp"

namespace quelm::option {

/// The parser's registry of commands and command groups. Its clash tests
/// also consult the general options.
class GlobalCommandMap : public detail::CommandGroupMap {
public:
    GlobalCommandMap() = default;
    ~GlobalCommandMap() override;

    const std::string& getDescriptionCaption() const override;
    std::string commandIntersection(const std::string& longName, char letter) const override;
    std::string groupIntersection(const std::string& caption) const override;
    const NontypedOption* findGlobalOption(char letter) const override;
    const NontypedOption* findGlobalOption(const std::string& name) const override;
    NontypedOption* findGlobalOption(char letter) override;
    NontypedOption* findGlobalOption(const std::string& name) override;
};

} // namespace quelm::option
