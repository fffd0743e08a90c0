/*
 * Runs PostfixService against a fake postconf in the sandbox, checking installation, the postconf
 * path and version parsing for good, oddly spaced, oversized and absent output, plus a failing
 * run.
 */
#include "process/PostfixService.hpp"

#include <gmock/gmock.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;
using ::testing::Contains;

namespace {

struct PostfixCase {
    const char* label;
    bool installed;
    std::string output; ///< what postconf -d prints
    std::string out;    ///< the driver's answer to "installed postconf detect"
};

// Prints only the label, so a failing parameter is named readably.
std::ostream& operator<<(std::ostream& os, const PostfixCase& c) { return os << c.label; }

class PostfixServiceTest : public ::testing::TestWithParam<PostfixCase> {};

TEST_P(PostfixServiceTest, ReadsTheVersionFromPostconf) {
    REQUIRE_SANDBOX();
    const PostfixCase& c = GetParam();
    Sandbox box;
    // Without the fake, detection fails at ensureInstalled before postconf could run.
    if (c.installed) box.setup("install_fake postconf /usr/sbin/postconf");
    // postconf's standard error must not reach the driver's own error output.
    box.state("postconf/d.out", c.output).state("postconf/d.err", "warning: noise\n");
    const SandboxRun r = probeService(box, "postfix", "installed postconf detect");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    if (c.installed) {
        // The call proves the version came from postconf rather than a default.
        EXPECT_THAT(box.calls(), Contains("postconf -d mail_version"));
    }
}

// The pattern allows a single whitespace character on each side of '=', so two blanks fail;
// 99999999999 exceeds int, so stoi throws.
INSTANTIATE_TEST_SUITE_P(
    Postfix, PostfixServiceTest,
    ::testing::Values(PostfixCase{"parsed", true, "mail_version = 3.3.1\n",
                                  "installed true\npostconf /usr/sbin/postconf\ndetect [3,3,1] '3.3.1'\n"},
                      PostfixCase{"two blanks around =", true, "mail_version  =  3.3.1\n",
                                  "installed true\npostconf /usr/sbin/postconf\n"
                                  "detect error: Unable to parse postfix version: mail_version  =  3.3.1\n\n"},
                      PostfixCase{"number beyond int", true, "mail_version = 3.99999999999.1\n",
                                  "installed true\npostconf /usr/sbin/postconf\ndetect error: stoi\n"},
                      PostfixCase{"not installed", false, "mail_version = 3.3.1\n",
                                  "installed false\npostconf /usr/sbin/postconf\n"
                                  "detect error: Service 'postfix' is not installed.\n"}));

TEST(PostfixService, FailingPostconfLeavesTheVersionEmpty) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.setup("install_fake postconf /usr/sbin/postconf");
    box.state("postconf/d.out", "mail_version = 3.3.1\n").state("postconf/d.rc", "1");
    // postconf exits with 1, so detect reports the ExitCodeError text; version then retries, fails
    // again and shows the empty values left behind.
    const SandboxRun r = probeService(box, "postfix", "detect version");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "detect error: /usr/sbin/postconf exit with error_code 1.\nversion [] ''\n");
}

} // namespace
