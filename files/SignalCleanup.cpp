#include "files/SignalCleanup.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quelm::files {

namespace {

/// More than a run ever holds at once: a few temporary files, one lock and
/// one child at a time.
constexpr int kSlots = 64;

static_assert(std::atomic<char*>::is_always_lock_free, "the handler reads the slots");
static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler reads the slots");

/// Written only outside the handler; the handler only loads them.
std::atomic<char*> paths[kSlots];
/// The descriptor of a lock file, or -1 for any other file; set before its path.
std::atomic<int> locks[kSlots];
const void* owners[kSlots];
std::atomic<pid_t> children[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots");

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGTERM};

sigset_t cleanupSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kSignals) ::sigaddset(&set, signal);
    return set;
}

/// Whether the lock file open as `fd` may go: no other run holds it (so
/// this one now does) and `path` still names it.
bool ownLock(int fd, const char* path) {
    struct stat held {
    }, named{};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

extern "C" void onSignal(int signal) {
    for (int i = 0; i < kSlots; ++i) {
        const char* path = paths[i].load();
        if (!path) continue;
        const int lock = locks[i].load();
        if (lock < 0 || ownLock(lock, path)) ::unlink(path);
    }
    for (std::atomic<pid_t>& slot : children) {
        const pid_t pid = slot.load();
        if (pid <= 0) continue;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {}
    }
    // Die of the same signal: back to the default action, raised while it is
    // still blocked by this handler, then let in.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    sigset_t self;
    ::sigemptyset(&self);
    ::sigaddset(&self, signal);
    ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
}

} // namespace

void installSignalCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A write beyond the file size limit then fails with EFBIG, to be
    // reported and cleaned up as any failed write, instead of ending the run
    // with its temporary files and locks left behind. Programs started later
    // inherit this: openssl dhparam's write into a replacement fails alike.
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_mask = cleanupSignals();
    for (const int signal : kSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void watchChild(pid_t pid, bool running) noexcept {
    if (running) {
        for (std::atomic<pid_t>& slot : children) {
            pid_t none = 0;
            if (slot.compare_exchange_strong(none, pid)) return;
        }
    } else {
        for (std::atomic<pid_t>& slot : children) {
            pid_t known = pid;
            if (slot.compare_exchange_strong(known, 0)) return;
        }
    }
}

namespace {

void registerSlot(const std::string& path, int lock, const void* owner) {
    installSignalCleanup();
    for (int i = 0; i < kSlots; ++i) {
        if (paths[i].load()) continue;
        char* copy = ::strdup(path.c_str());
        if (!copy) return;
        owners[i] = owner;
        locks[i].store(lock);
        paths[i].store(copy);
        return;
    }
}

} // namespace

void registerCleanup(const std::string& path, const void* owner) { registerSlot(path, -1, owner); }

void registerLockCleanup(const std::string& path, int fd, const void* owner) { registerSlot(path, fd, owner); }

void unregisterCleanup(const void* owner) noexcept {
    for (int i = 0; i < kSlots; ++i) {
        if (owners[i] != owner || !paths[i].load()) continue;
        owners[i] = nullptr;
        std::free(paths[i].exchange(nullptr));
        return;
    }
}

SignalBlock::SignalBlock() noexcept {
    const sigset_t set = cleanupSignals();
    blocked_ = ::sigprocmask(SIG_BLOCK, &set, &old_) == 0;
}

SignalBlock::~SignalBlock() {
    if (blocked_) ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace quelm::files
