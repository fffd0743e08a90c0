#pragma once

#include <ostream>
#include <vector>

namespace quelm::test {

/// A service version and what a version-dependent setting makes of it.
struct VersionCase {
    std::vector<int> version;
    const char* skipped; ///< the version text of the skip message; null when queued
};

inline void PrintTo(const VersionCase& c, std::ostream* os) {
    for (int n : c.version) *os << n << ' ';
}

} // namespace quelm::test
