#pragma once

#include <sys/types.h>

namespace quelm::files::detail {

/// What a copy did: the bytes copied, and how it failed, if it did: its
/// error, and whether reading (not writing) failed.
struct Copied {
    off_t bytes = 0;
    int error = 0;
    bool reading = false;
};

/// Copies `length` bytes of `from` (all up to its end when negative),
/// starting at `offset`, to `to` at `*at`, or at its own position when `at`
/// is null. The kernel copies where it can. `from`'s own position is left
/// alone. A file that ends before `length` bytes fails with EIO: it changed
/// meanwhile.
Copied copyBytes(int from, off_t offset, off_t length, int to, off_t* at);

/// Copies the first `length` bytes of `from` over the start of `to`, the
/// file being rewritten in place; 0 or the errno of the failure. Its own
/// file, so that a test can link a failing one in its place.
int writeInPlace(int from, off_t length, int to);

} // namespace quelm::files::detail
