/*
 * Implements ChildStart: the constructor blocks all signals only while a child hook is set and
 * saves the previous mask, the destructor restores that mask, started gives the child's pid to the
 * hook, and restoreInChild resets handled signals in the child before exec.
 */
#include "process/detail/ChildStart.hpp"

namespace quelm::process::detail {

ChildStart::ChildStart() noexcept : hook_(childHook()) {
    if (!hook_) return;
    sigset_t all;
    ::sigfillset(&all);
    // If sigprocmask fails, blocked_ stays false, so neither the destructor nor the child restores
    // a mask that was never saved.
    blocked_ = ::sigprocmask(SIG_BLOCK, &all, &mask_) == 0;
}

ChildStart::~ChildStart() {
    if (blocked_) ::sigprocmask(SIG_SETMASK, &mask_, nullptr);
}

void ChildStart::started(const boost::process::child& child) const {
    if (hook_ && child.valid()) hook_(child.id(), true);
}

void ChildStart::restoreInChild(const sigset_t& mask) noexcept {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0) continue;
        // Signals at their default or ignored keep their disposition; only signals that have a
        // handler are reset.
        if (!(old.sa_flags & SA_SIGINFO) && (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN)) continue;
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

} // namespace quelm::process::detail
