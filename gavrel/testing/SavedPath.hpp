#pragma once

#include <stdlib.h>

#include <string>

namespace quelm::test {

/// Puts PATH back as it was when it goes, so a test may point it anywhere.
class SavedPath {
public:
    SavedPath() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {}
    ~SavedPath() { ::setenv("PATH", saved_.c_str(), 1); }
    SavedPath(const SavedPath&) = delete;
    SavedPath& operator=(const SavedPath&) = delete;

    /// PATH as it was.
    const std::string& value() const { return saved_; }

private:
    std::string saved_;
};

} // namespace quelm::test
