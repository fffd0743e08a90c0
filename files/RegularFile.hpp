#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace quelm::files {

/// What reading a file at a path gave.
struct FileText {
    bool missing = false; ///< nothing stands at the path
    std::string failure;  ///< why the file could not be read; empty when it was
    std::string text;     ///< the whole content, when it was read

    bool read() const { return !missing && failure.empty(); }
};

/// Reads the regular file at `path` (symbolic links followed) whole. Opens it
/// without waiting, so that a FIFO in its place is refused rather than waited
/// on, and refuses anything that is not a regular file or holds more than
/// `limit` bytes, so that a link to a device cannot fill the memory.
FileText readRegularFile(const std::string& path, std::size_t limit = std::numeric_limits<std::size_t>::max());

} // namespace quelm::files
