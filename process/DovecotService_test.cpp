/*
 * Checks that dovecot counts as installed only once /etc/dovecot/dovecot.conf is a regular file,
 * and that it then reports no version.
 */
#include "process/DovecotService.hpp"

#include <gtest/gtest.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;

namespace {

TEST(DovecotService, InstalledWithItsConfigurationFile) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.service("dovecot", true, true);
    // Run state is still detected without the file.
    EXPECT_EQ(probeService(box, "dovecot", "installed running").out, "installed false\nrunning true\n");
    box.setup("mkdir -p /etc/dovecot && touch /etc/dovecot/dovecot.conf");
    EXPECT_EQ(probeService(box, "dovecot", "installed version").out, "installed true\nversion [] '<unknown>'\n");
}

} // namespace
