#pragma once

#include <sys/types.h>

namespace quelm::process {

/// Told of every child that the run routines start: with `running` true once
/// it runs, and false once it has ended, just before it is reaped, so that a
/// pid is never reported as running after it could have been reused. While a
/// hook is set, a launch holds signals back until the hook has been told, so
/// a signal handler never misses a child it should end.
using ChildHook = void (*)(pid_t pid, bool running);

/// Sets the process-wide hook; null removes it.
void setChildHook(ChildHook hook) noexcept;

/// The hook, or null.
ChildHook childHook() noexcept;

} // namespace quelm::process
