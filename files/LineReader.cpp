#include "files/LineReader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quelm::files {

LineReader::LineReader(int fd, std::size_t keep) : fd_(fd), keep_(keep), block_(1 << 16) {}

bool LineReader::next(std::string_view& line, off_t& offset) {
    offset = blockOffset_ + static_cast<off_t>(begin_);
    held_.clear();
    std::size_t length = 0; // of the line, kept or not
    for (;;) {
        const char* start = block_.data() + begin_;
        const std::size_t left = end_ - begin_;
        const auto* feed = static_cast<const char*>(left ? std::memchr(start, '\n', left) : nullptr);
        const std::size_t part = feed ? static_cast<std::size_t>(feed - start) : left;
        if (feed && length == 0) {
            // The whole line lies in the block: it is not copied.
            line = std::string_view(start, std::min(part, keep_));
            length_ = part;
            cut_ = part > keep_;
            begin_ += part + 1;
            return kept(line);
        }
        held_.append(start, std::min(part, keep_ - held_.size()));
        length += part;
        begin_ += part;
        if (feed) {
            ++begin_;
            break;
        }
        if (!fill()) {
            if (length == 0 || error_) return false;
            break;
        }
    }
    line = held_;
    length_ = length;
    cut_ = length > held_.size();
    return kept(line);
}

bool LineReader::kept(std::string_view line) {
    cutBlank_ = cut_ && line.find_first_not_of(" \t") == std::string_view::npos;
    return true;
}

bool LineReader::fill() {
    blockOffset_ += static_cast<off_t>(end_);
    begin_ = end_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, block_.data(), block_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
            return false;
        }
        end_ = static_cast<std::size_t>(n);
        return n > 0;
    }
}

} // namespace quelm::files
