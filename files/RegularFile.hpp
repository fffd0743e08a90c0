#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "error/ApplicationError.hpp"

namespace quelm::files {

/// What reading a file at a path gave.
struct FileText {
    bool missing = false; ///< nothing stands at the path
    std::string failure;  ///< why the file could not be read; empty when it was
    std::string text;     ///< the whole content, when it was read

    bool read() const { return !missing && failure.empty(); }
};

/// The error of a file that could not be read: "Can not read the file
/// '<path>': <reason>.", exit code 1.
quelm::ApplicationError readError(const std::string& path, const std::string& reason);

/// Opens the regular file at `path` for reading (symbolic links followed),
/// closed on exec. Opens it without waiting, so that a FIFO in its place is
/// refused rather than waited on, and refuses anything that is not a regular
/// file. Returns the descriptor, which the caller closes, or -1 with
/// `file.missing` or `file.failure` saying why.
int openRegularFile(const std::string& path, FileText& file);

/// Reads the regular file at `path` whole, opened as openRegularFile does,
/// and refuses one that holds more than `limit` bytes.
FileText readRegularFile(const std::string& path, std::size_t limit = std::numeric_limits<std::size_t>::max());

} // namespace quelm::files
