/*
 * Checks that korrin is installed without any tool call and has no version, while its run state
 * comes from the control tool.
 */
#include "process/KorrinService.hpp"

#include <gmock/gmock.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;
using ::testing::ElementsAre;

namespace {

TEST(KorrinService, AlwaysInstalledWithoutVersion) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.service("korrin", true, false);
    const SandboxRun r = probeService(box, "korrin", "installed version running");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed true\nversion [] '<unknown>'\nrunning false\n");
    // Both calls come from one state detection.
    EXPECT_THAT(box.calls(), ElementsAre("quelmrc korrin exists", "quelmrc korrin status"));
}

} // namespace
