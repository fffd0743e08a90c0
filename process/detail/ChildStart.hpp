#pragma once

#include <signal.h>

#include <memory> // Boost.Process 1.74 uses it without including it

#include <boost/process/child.hpp>
#include <boost/process/extend.hpp>

#include "process/ChildHook.hpp"

namespace quelm::process::detail {

/// Makes starting a child and telling the child hook about it one step as
/// far as signal handlers can see: while a hook is set, every signal is held
/// back from before the fork until the hook knows the child.
class ChildStart {
public:
    ChildStart() noexcept;
    /// Lets the held signals in.
    ~ChildStart();
    ChildStart(const ChildStart&) = delete;
    ChildStart& operator=(const ChildStart&) = delete;

    /// Launch handler: in the child, before exec, puts the caller's signal
    /// handlers back to their defaults (the caller's handlers must not run in
    /// a copy of the caller) and lets signals in again.
    class InChild : public boost::process::extend::handler {
    public:
        InChild(bool blocked, const sigset_t& mask) : blocked_(blocked), mask_(mask) {}

        template <typename Executor>
        void on_exec_setup(Executor&) const {
            if (blocked_) restoreInChild(mask_);
        }

    private:
        bool blocked_;
        sigset_t mask_;
    };

    InChild inChild() const { return InChild(blocked_, mask_); }

    /// Tells the hook about a child that runs.
    void started(const boost::process::child& child) const;

private:
    /// Async-signal-safe: runs between fork and exec.
    static void restoreInChild(const sigset_t& mask) noexcept;

    ChildHook hook_;
    bool blocked_ = false;
    sigset_t mask_{};
};

} // namespace quelm::process::detail
