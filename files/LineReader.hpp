#pragma once

#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quelm::files {

/// The lines of a file open for reading, read in blocks from where the
/// descriptor stands: only the current block and the line being read are
/// held, so memory follows the longest line, or stays within `keep` bytes of
/// one line for a caller that needs no more of it.
class LineReader {
public:
    /// Reads `fd`, which the caller keeps open. Of a line longer than `keep`
    /// bytes only the first `keep` are returned (see cut).
    explicit LineReader(int fd, std::size_t keep = std::numeric_limits<std::size_t>::max());

    /// The next line, without its line feed, and the offset in the file where
    /// it starts; false at the end or on a read error (see error). A last
    /// line without a line feed counts too. The view holds until the next call.
    bool next(std::string_view& line, off_t& offset);

    /// Whether the line last returned was longer than what was kept of it.
    bool cut() const { return cut_; }

    /// The whole length of the line last returned, kept or not.
    std::size_t length() const { return length_; }

    /// Whether the line last returned was cut before anything but blanks and
    /// tabs: no key on it can be judged from what was kept.
    bool cutInIndentation() const { return cutBlank_; }

    /// The errno value of a read that failed; 0 while none did.
    int error() const { return error_; }

private:
    /// Notes what was kept of the line returned; true.
    bool kept(std::string_view line);
    /// Reads the next block; false at the end of the file or on an error.
    bool fill();

    int fd_;
    std::size_t keep_;
    std::vector<char> block_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    off_t blockOffset_ = 0; ///< where block_ starts in the file
    std::string held_;      ///< what is kept of a line that spans blocks
    std::size_t length_ = 0;
    bool cut_ = false;
    bool cutBlank_ = false;
    int error_ = 0;
};

} // namespace quelm::files
