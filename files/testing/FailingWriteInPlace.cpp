/// Linked into a test in place of the library's own: every write into a file
/// rewritten in place fails with EIO, the putting back of its old content
/// included, as on a disk that fails there.

#include <cerrno>

#include "files/CopyBytes.hpp"

namespace quelm::files::detail {

int writeInPlace(int, off_t, int) { return EIO; }

} // namespace quelm::files::detail
