/*
 * Checks the sandbox end to end: writes inside it must not reach the host, setup snippets run
 * first and in order, a failing snippet stops the run, the fakes answer from state and record
 * their calls, and the command's exit status comes back. Each test begins with REQUIRE_SANDBOX, so
 * it is skipped on a host that cannot build one.
 */
#include "tests/sandbox/Sandbox.hpp"

#include <gmock/gmock.h>

using namespace quelm::test;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

TEST(Sandbox, WritesInsideLeaveTheHostUntouched) {
    REQUIRE_SANDBOX();
    // Without this precondition, the final checks could not tell a leak from a file that was
    // already there.
    ASSERT_FALSE(fs::exists("/etc/gavrel-sandbox-probe"));
    Sandbox box;
    // $SANDBOX_DIR is the one path that outlives the overlays, so copying into it is how the test
    // sees what was written inside.
    const SandboxRun r = box.run("echo inside > /etc/gavrel-sandbox-probe\n"
                                 "mkdir -p /usr/local/qlm/etc && touch /usr/local/qlm/etc/probe\n"
                                 R"(cp /etc/gavrel-sandbox-probe "$SANDBOX_DIR/seen")"
                                 "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("seen"), "inside\n");
    EXPECT_FALSE(fs::exists("/etc/gavrel-sandbox-probe"));
    EXPECT_FALSE(fs::exists("/usr/local/qlm/etc/probe"));
}

TEST(Sandbox, HidesInstalledServersAndRunsSetupFirst) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.setup("mkdir -p /etc/nginx/conf.d");
    // /etc/nginx/conf.d exists only because the setup made it; the other paths must be hidden even
    // if the host has them.
    const SandboxRun r = box.run("test -d /etc/nginx/conf.d && test ! -e /etc/httpd && test ! -e /var/lib/quelm "
                                 "&& test ! -e /usr/local/qlm/admin/sbin/pennick");
    EXPECT_EQ(r.status, 0) << r.err;
}

/// Setup scripts run as "bash -euo pipefail": the first failing command ends
/// the run with its status, and neither the rest nor the command runs.
TEST(Sandbox, AFailingSetupEndsTheRun) {
    REQUIRE_SANDBOX();
    Sandbox box;
    // The first snippet also checks that snippets get no arguments.
    box.setup("test \"$#\" = 0 && touch \"$SANDBOX_DIR/first\"");
    box.setup("false\ntouch \"$SANDBOX_DIR/rest\"");
    box.setup("touch \"$SANDBOX_DIR/next\"");
    // The status is 1 from false, and the touch after it is never reached.
    EXPECT_EQ(box.run("touch \"$SANDBOX_DIR/command\"").status, 1);
    EXPECT_TRUE(fs::exists(box.dir() / "first"));
    for (const char* name : {"rest", "next", "command"}) EXPECT_FALSE(fs::exists(box.dir() / name)) << name;
}

TEST(Sandbox, FakesAnswerFromStateAndRecordCalls) {
    REQUIRE_SANDBOX();
    Sandbox box;
    // nginx starts enabled but stopped; the preferences tool is set to print one line and exit
    // with 3.
    box.service("nginx", true, false).hestorn("ssl-protocols: TLSv1.2\n", 3);
    box.state("services/nginx/reload.rc", "1");
    const SandboxRun r = box.run("q=/usr/local/qlm/admin/sbin/quelmrc\n"
                                 "$q nginx exists; echo $?\n"
                                 "$q nginx status; echo $?\n"
                                 "$q nginx start; echo $?\n"
                                 "$q nginx status; echo $?\n"
                                 "$q nginx reload; echo $?\n"
                                 "/usr/local/qlm/admin/sbin/jolvar --disable nginx; echo $?\n"
                                 "$q nginx exists; echo $?\n"
                                 "/usr/local/qlm/bin/hestorn --show; echo $?\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Traced: exists 0, status 1 (stopped), start 0, status 0, reload 1 from reload.rc, disable 0,
    // exists then 1, then the preset line and 3.
    EXPECT_EQ(r.out, "0\n1\n0\n0\n1\n0\n1\nssl-protocols: TLSv1.2\n3\n");
    // Calls are logged by tool name without its directory, in the order they were made.
    EXPECT_THAT(box.calls(), ElementsAre("quelmrc nginx exists", "quelmrc nginx status", "quelmrc nginx start",
                                         "quelmrc nginx status", "quelmrc nginx reload", "jolvar --disable nginx",
                                         "quelmrc nginx exists", "hestorn --show"));
}

TEST(Sandbox, ExitStatusOfTheCommandComesBack) {
    REQUIRE_SANDBOX();
    Sandbox box;
    // A plain exit code passes through unchanged, so 7 comes back as 7.
    EXPECT_EQ(box.run("exit 7").status, 7);
}
