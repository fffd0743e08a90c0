#include "process/ChildHook.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "process/Run.hpp"

namespace bp = boost::process;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct Event {
    pid_t pid;
    bool running;
    bool reaped; ///< whether the child was already gone when told
    bool operator==(const Event& o) const { return pid == o.pid && running == o.running && reaped == o.reaped; }
};

std::vector<Event> events;

void record(pid_t pid, bool running) {
    siginfo_t info{};
    const bool reaped = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0;
    events.push_back({pid, running, reaped});
}

/// This process's blocked-signal line in /proc/self/status.
std::string signalMaskLine() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigBlk:", 0) == 0) return line + "\n";
    return "SigBlk: not found";
}

/// The hook hears of a child once it runs and again once it has ended but
/// before it is reaped; the child starts with the caller's signal mask,
/// although signals are held back in the caller while it starts.
TEST(ChildHook, ToldOfEachChildWhichStartsWithTheCallersMask) {
    events.clear();
    quelm::process::setChildHook(record);
    std::future<std::string> status;
    quelm::process::runAndCapture("/bin/cat", {"/proc/self/status"}, bp::std_out > status,
                                  quelm::process::detail::ThrowCmdLine());
    quelm::process::runAndWait({"/bin/true"}, quelm::process::detail::ThrowCmdLine());
    quelm::process::setChildHook(nullptr);

    ASSERT_EQ(events.size(), 4u);
    EXPECT_GT(events[0].pid, 0);
    EXPECT_THAT(events, ElementsAre(Event{events[0].pid, true, false}, Event{events[0].pid, false, false},
                                    Event{events[2].pid, true, false}, Event{events[2].pid, false, false}));
    EXPECT_THAT(status.get(), HasSubstr(signalMaskLine()));
    sigset_t mask;
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_FALSE(::sigismember(&mask, SIGTERM));
}

} // namespace
