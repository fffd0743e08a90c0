#pragma once

#include <cstddef>

namespace quelm::log {

/// The header fields a log line may carry, by index into a settings record.
enum Header : int {
    SEVERITY = 0,
    RECORD = 1,
    TIME = 2,
    TIME_DURATION = 3,
    SECOND_DURATION = 4,
    PROCESS = 5,
    THREAD = 6,
    SCOPE = 7,
    LINE = 8,
    FUNCTION = 9,
};

/// How many header flags a settings record holds.
constexpr std::size_t kHeaderCount = 10;

} // namespace quelm::log
