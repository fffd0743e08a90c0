/*
 * Checks in a sandbox that CourierService passes actions to the four daemons in order and tries
 * each one after another has failed. It also checks that queries are answered as courier-imapd,
 * with installation decided by the imapd configuration file.
 */
#include "process/CourierService.hpp"

#include <gmock/gmock.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;
using ::testing::Contains;
using ::testing::ElementsAreArray;

namespace {

// Same order as the children in CourierService's constructor, which the expected call list relies
// on.
const char* const kDaemons[] = {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"};

TEST(CourierService, ReloadReachesEveryRunningDaemon) {
    REQUIRE_SANDBOX();
    for (const bool pop3sRuns : {true, false}) {
        SCOPED_TRACE(pop3sRuns ? "all running" : "courier-pop3s stopped");
        Sandbox box;
        // Each daemon exists; courier-pop3s is running only in the first round.
        for (const std::string daemon : kDaemons) box.service(daemon, true, pop3sRuns || daemon != "courier-pop3s");
        const SandboxRun r = probeService(box, "courier", "reload");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, pop3sRuns ? "reload true\n" : "reload false\n");
        std::vector<std::string> calls;
        for (const std::string daemon : kDaemons) {
            calls.push_back("quelmrc " + daemon + " exists");
            calls.push_back("quelmrc " + daemon + " status");
            // The stopped daemon is not reloaded, and the reload as a whole then reports false.
            if (pop3sRuns || daemon != "courier-pop3s") calls.push_back("quelmrc " + daemon + " reload");
        }
        EXPECT_THAT(box.calls(), ElementsAreArray(calls));
    }
}

TEST(CourierService, EveryDaemonIsTriedAfterOneFailed) {
    REQUIRE_SANDBOX();
    Sandbox box;
    // Makes courier-imapd's start fail, so the remaining three must still be started.
    box.state("services/courier-imapd/start.rc", "1");
    const SandboxRun r = probeService(box, "courier", "start");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "start false\n");
    for (const std::string daemon : kDaemons) EXPECT_THAT(box.calls(), Contains("quelmrc " + daemon + " start"));
}

TEST(CourierService, QueriesAreThoseOfImapd) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.service("courier-imapd", true, true);
    SandboxRun r = probeService(box, "courier", "installed running");
    ASSERT_EQ(r.status, 0) << r.err;
    // Without the configuration file the service counts as not installed, even though
    // courier-imapd runs.
    EXPECT_EQ(r.out, "installed false\nrunning true\n");

    box.setup("mkdir -p /etc/courier-imap && touch /etc/courier-imap/imapd");
    r = probeService(box, "courier", "installed");
    EXPECT_EQ(r.out, "installed true\n");
    r = probeService(box, "courier-pop3s", "installed running");
    // courier-pop3s shares the configuration-file test but answers its own running state, which
    // was never set up.
    EXPECT_EQ(r.out, "installed true\nrunning false\n");
}

} // namespace
