#pragma once

#include <string>

namespace quelm::option::detail {

/// The caption and flags of a command group or option group.
struct CaptionStorage {
    std::string caption; ///< empty: the group is unnamed
    bool disabled = false;
    bool hidden = false;
    bool canBeSpecifiedTogether = false;
};

} // namespace quelm::option::detail
