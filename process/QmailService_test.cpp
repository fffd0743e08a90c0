/*
 * Checks that qmail counts as installed only once qmail-start exists, and that reload then goes
 * through.
 */
#include "process/QmailService.hpp"

#include <gtest/gtest.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;

namespace {

TEST(QmailService, InstalledWithItsStartProgram) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.service("qmail", true, true);
    // reload calls ensureInstalled first, so it fails before any tool runs.
    EXPECT_EQ(probeService(box, "qmail", "installed reload").out,
              "installed false\nreload error: Service 'qmail' is not installed.\n");
    box.setup("mkdir -p /var/qmail/bin && touch /var/qmail/bin/qmail-start");
    EXPECT_EQ(probeService(box, "qmail", "installed reload").out, "installed true\nreload true\n");
}

} // namespace
