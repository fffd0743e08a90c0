#include "files/CopyBytes.hpp"

namespace quelm::files::detail {

int writeInPlace(int from, off_t length, int to) {
    off_t at = 0;
    return copyBytes(from, 0, length, to, &at).error;
}

} // namespace quelm::files::detail
