/*
 * Holds the process-wide child hook in one file-local pointer, null until set.
 */
#include "process/ChildHook.hpp"

namespace quelm::process {

namespace {
ChildHook hook = nullptr;
} // namespace

void setChildHook(ChildHook h) noexcept { hook = h; }

ChildHook childHook() noexcept { return hook; }

} // namespace quelm::process
