#pragma once

#include "option/detail/OptionGroupMap.hpp"

namespace quelm::option {

/// The parser's registry of general options. Its clash tests also consult
/// every command and every command's options.
class GlobalOptionMap : public detail::OptionGroupMap {
public:
    GlobalOptionMap() = default;
    ~GlobalOptionMap() override;

    const std::string& getDescriptionCaption() const override;
    std::string optionIntersection(const std::string& longName, char letter) const override;
    std::string groupIntersection(const std::string& caption) const override;
};

} // namespace quelm::option
