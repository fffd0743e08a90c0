/*
 * Copies a byte range between descriptors, first with copy_file_range and, once the kernel refuses
 * the pair, through a 64 KiB buffer with pread and then pwrite or write. Both offsets advance as
 * bytes move, so the buffered path resumes where the kernel stopped. The result carries the byte
 * count and the errno of the first failure.
 */
#include "files/CopyBytes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace quelm::files::detail {

Copied copyBytes(int from, off_t offset, off_t length, int to, off_t* at) {
    Copied result;
    const auto failed = [&](int error, bool reading) {
        result.error = error;
        result.reading = reading;
        return result;
    };
    const bool toEnd = length < 0;
    bool kernel = true;
    char buffer[1 << 16];
    while (toEnd || result.bytes < length) {
        // Each call asks for at most 1 GiB: a length of 3 GiB takes three calls or more.
        const off_t want = toEnd ? off_t{1} << 30 : std::min<off_t>(length - result.bytes, off_t{1} << 30);
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(from, &offset, to, at, static_cast<std::size_t>(want), 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Not between these files: copy through a buffer instead.
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
                    // The failed call copied nothing, so the buffered path starts at the same
                    // offsets.
                    kernel = false;
                    continue;
                }
                return failed(errno, false);
            }
        } else {
            n = ::pread(from, buffer, std::min(static_cast<std::size_t>(want), sizeof buffer), offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failed(errno, true);
            // Short writes loop until all n bytes are out, and *at advances only when a position
            // was given.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = at ? ::pwrite(to, buffer + done, static_cast<std::size_t>(n - done), *at)
                                     : ::write(to, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return failed(errno, false);
                done += w;
                if (at) *at += w;
            }
            offset += n;
        }
        if (n == 0) {
            if (toEnd) break;
            return failed(EIO, true); // the file ended early: it changed meanwhile
        }
        result.bytes += n;
    }
    return result;
}

} // namespace quelm::files::detail
