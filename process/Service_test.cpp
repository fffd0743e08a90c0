/*
 * Tests the service object end to end through a sandbox. Each test sets up the service's state and
 * its tool exit statuses in a Sandbox, runs the driver through probeService with a service spec
 * and a list of steps, and then checks both the printed lines and the tool calls the sandbox
 * recorded. The parameterised suite shows that the first step detects the state with an exists
 * call and then a status call, and that later queries reuse that state. It also shows that an
 * action calls the tool only when the state needs it. After a failed enable, restart or reload the
 * state is detected again, but after a failed start it is not.
 */
#include "process/Service.hpp"

#include <map>

#include <gmock/gmock.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;
using ::testing::ElementsAreArray;

namespace {

// Path of the service control tool in the sandbox; the missing-tool test deletes it and expects
// this path in the launch error.
const char* const kQuelmrc = "/usr/local/qlm/admin/sbin/quelmrc";

// One row of the suite, holding the service's starting flags, the driver steps, the expected
// output, and the tool calls expected after the first exists/status pair.
struct ActionCase {
    const char* label;
    bool enabled;
    bool running;
    // Each key becomes the file services/web/<action>.rc in the sandbox; for example {"start",
    // "1"} makes the start action exit with status 1.
    std::map<std::string, std::string> rc; ///< exit status per tool action
    // Space-separated driver steps, all run in order on one service object.
    std::string steps;
    std::string out;
    std::vector<std::string> calls; ///< after the state detection
};

// Lets gtest name a failing case by its label.
std::ostream& operator<<(std::ostream& os, const ActionCase& c) { return os << c.label; }

class ServiceAction : public ::testing::TestWithParam<ActionCase> {};

/// A plain service "web": every action first detects the state once.
TEST_P(ServiceAction, RunsTheToolOnlyWhenNeeded) {
    REQUIRE_SANDBOX();
    const ActionCase& c = GetParam();
    Sandbox box;
    box.service("web", c.enabled, c.running);
    // Exit statuses must be in place before the run, since the tool reads them when it is called.
    for (const auto& [action, rc] : c.rc) box.state("services/web/" + action + ".rc", rc);
    const SandboxRun r = probeService(box, "plain:web", c.steps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // Every case expects the detection pair first, followed by the calls the case lists.
    std::vector<std::string> calls{"quelmrc web exists", "quelmrc web status"};
    calls.insert(calls.end(), c.calls.begin(), c.calls.end());
    EXPECT_THAT(box.calls(), ElementsAreArray(calls));
}

// In "queries cached" three queries cost no call beyond the first detection; in "enable when
// enabled" and "start when running" the action answers true without calling the tool.
INSTANTIATE_TEST_SUITE_P(
    Service, ServiceAction,
    ::testing::Values(
        ActionCase{"queries cached",
                   true,
                   true,
                   {},
                   "running enabled running",
                   "running true\nenabled true\nrunning true\n",
                   {}},
        ActionCase{"enable when enabled", true, false, {}, "enable", "enable true\n", {}},
        ActionCase{
            "enable", false, false, {}, "enable enabled", "enable true\nenabled true\n", {"jolvar --enable web"}},
        ActionCase{"enable fails",
                   false,
                   false,
                   {{"enable", "1"}},
                   "enable enabled",
                   "enable false\nenabled false\n",
                   {"jolvar --enable web", "quelmrc web exists", "quelmrc web status"}},
        ActionCase{
            "disable", true, false, {}, "disable disable", "disable true\ndisable true\n", {"jolvar --disable web"}},
        ActionCase{"start when running", true, true, {}, "start", "start true\n", {}},
        ActionCase{"start fails",
                   true,
                   false,
                   {{"start", "1"}},
                   "start running",
                   "start false\nrunning false\n",
                   {"quelmrc web start"}},
        ActionCase{
            "stop", true, true, {}, "stop running stop", "stop true\nrunning false\nstop true\n", {"quelmrc web stop"}},
        ActionCase{"restart fails",
                   true,
                   false,
                   {{"restart", "1"}},
                   "restart running",
                   "restart false\nrunning false\n",
                   {"quelmrc web restart", "quelmrc web exists", "quelmrc web status"}},
        ActionCase{"reload", true, true, {}, "reload", "reload true\n", {"quelmrc web reload"}},
        ActionCase{"reload when stopped", true, false, {}, "reload", "reload false\n", {}},
        ActionCase{"reload fails",
                   true,
                   true,
                   {{"reload", "1"}},
                   "reload running",
                   "reload false\nrunning true\n",
                   {"quelmrc web reload", "quelmrc web exists", "quelmrc web status"}}));

// A service that was never set up: reload reports the not-installed error, and the installed query
// that follows reads false from that same detection without a second exists/status pair.
TEST(Service, NotInstalledRefusesActionsAfterDetectingTheState) {
    REQUIRE_SANDBOX();
    Sandbox box;
    const SandboxRun r = probeService(box, "nginx", "reload installed");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reload error: Service 'nginx' is not installed.\ninstalled false\n");
    EXPECT_THAT(box.calls(), ElementsAreArray({"quelmrc nginx exists", "quelmrc nginx status"}));
}

// With the tool removed, the state queries answer false without an error, but start reports the
// launch failure naming the tool path.
TEST(Service, ToolThatCannotStartFailsQueriesQuietlyAndActionsLoudly) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.service("web", true, true);
    box.setup(std::string("rm ") + kQuelmrc);
    const SandboxRun r = probeService(box, "plain:web", "running running start");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("running false\nrunning false\nstart error: failed on execve('") + kQuelmrc +
                         "', ...): No such file or directory\n");
}

// A plain service counts as installed and has an empty version shown as '<unknown>', and neither
// query calls the tool.
TEST(Service, PlainServiceIsInstalledWithoutVersion) {
    REQUIRE_SANDBOX();
    Sandbox box;
    const SandboxRun r = probeService(box, "plain:web", "installed version");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed true\nversion [] '<unknown>'\n");
    EXPECT_TRUE(box.calls().empty());
}

} // namespace
