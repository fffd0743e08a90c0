#pragma once

#include <string>

namespace quelm {
namespace option {
namespace detail {

/// The caption and flags of a command group or option group.
struct CaptionStorage {
    std::string caption;   ///< empty: the group is unnamed
    bool disabled = false;
    bool hidden = false;
    bool canBeSpecifiedTogether = false;
};

} // namespace detail
} // namespace option
} // namespace quelm
