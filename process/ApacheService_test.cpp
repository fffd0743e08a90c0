/*
 * Runs ApacheService in a sandbox with fake control programs. A driver prints the answer to each
 * query, showing which program is picked, how the version is parsed and what happens with none
 * installed. A second test counts control-program runs to show that a failed version detection is
 * retried and a successful one is kept.
 */
#include "process/ApacheService.hpp"

#include <algorithm>

#include <gmock/gmock.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;
using ::testing::Contains;

namespace {

// Counts how many recorded calls equal the given command line.
long countOf(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
}

// A full three-part version, so parsing yields [2,4,6] and "2.4.6".
const char* const kVersion = "Server version: Apache/2.4.6 (Unix)\nServer built:   today\n";

struct ApacheCase {
    const char* label;
    std::string setup;  ///< shell run in the sandbox before the driver
    std::string output; ///< what the control program prints for -v
    std::string out;    ///< the driver's answer to "installed apachectl version"
};

std::ostream& operator<<(std::ostream& os, const ApacheCase& c) { return os << c.label; }

class ApacheServiceTest : public ::testing::TestWithParam<ApacheCase> {};

TEST_P(ApacheServiceTest, FindsTheControlProgramAndReadsTheVersion) {
    REQUIRE_SANDBOX();
    const ApacheCase& c = GetParam();
    Sandbox box;
    if (!c.setup.empty()) box.setup(c.setup);
    // Text on stderr goes in too, and the driver's own stderr must stay empty.
    box.state("apachectl/v.out", c.output).state("apachectl/v.err", "noise on stderr\n");
    const SandboxRun r = probeService(box, "apache", "installed apachectl version");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
}

// "two numbers" misses the pattern, so the version stays empty. A directory counts as installed
// because any file type is accepted. With none installed, apachectl() throws and the version text
// is "<unknown>".
INSTANTIATE_TEST_SUITE_P(
    Apache, ApacheServiceTest,
    ::testing::Values(ApacheCase{"apachectl only", "install_fake apachectl /usr/sbin/apachectl", kVersion,
                                 "installed true\napachectl /usr/sbin/apachectl\nversion [2,4,6] '2.4.6'\n"},
                      ApacheCase{"both, apache2ctl first",
                                 "install_fake apachectl /usr/sbin/apachectl\n"
                                 "install_fake apachectl /usr/sbin/apache2ctl",
                                 "Server version: Apache/2.4.57 (Debian)\n",
                                 "installed true\napachectl /usr/sbin/apache2ctl\nversion [2,4,57] '2.4.57'\n"},
                      ApacheCase{"two numbers", "install_fake apachectl /usr/sbin/apache2ctl",
                                 "Server version: Apache/2.4 (Unix)\n",
                                 "installed true\napachectl /usr/sbin/apache2ctl\nversion [] ''\n"},
                      ApacheCase{"directory counts as installed", "mkdir /usr/sbin/apache2ctl", kVersion,
                                 "installed true\napachectl /usr/sbin/apache2ctl\nversion [] ''\n"},
                      ApacheCase{"none", "", kVersion,
                                 "installed false\napachectl error: Service 'httpd' is not installed.\n"
                                 "version [] '<unknown>'\n"}));

TEST(ApacheService, UnparseableVersionNamesTheOutputAndIsRetried) {
    REQUIRE_SANDBOX();
    Sandbox box;
    box.setup("install_fake apachectl /usr/sbin/apache2ctl");
    box.state("apachectl/v.out", "Server version: Apache/2.4 (Unix)\n");
    SandboxRun r = probeService(box, "apache", "detect version");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "detect error: Unable to parse apache version: Server version: Apache/2.4 (Unix)\n\n"
                     "version [] ''\n");
    // A failed detection is tried again by each query (version, then text).
    EXPECT_EQ(countOf(box.calls(), "apache2ctl -v"), 3);

    // Once read, the version is kept.
    box.state("apachectl/v.out", kVersion);
    r = probeService(box, "apache", "version version");
    EXPECT_EQ(r.out, "version [2,4,6] '2.4.6'\nversion [2,4,6] '2.4.6'\n");
    // The count rises from 3 to 4: the first query reads the version and the second uses the kept
    // one.
    EXPECT_EQ(countOf(box.calls(), "apache2ctl -v"), 4);
    EXPECT_THAT(box.calls(), Contains("quelmrc httpd status"));
}

} // namespace
