/*
 * Tests the command that turns TLS compression off in two ways. One goes through the command
 * table, where fake services record their calls in a journal. The other runs the built tool in a
 * sandbox with Apache and nginx, where the Apache version it reports decides whether
 * SSLCompression off is written. Each version case names itself in test output through PrintTo and
 * the instantiation's name function.
 */
#include "gavrel/TlsCompressionCommand.hpp"

#include <gmock/gmock.h>

#include "gavrel/testing/CommandTableTest.hpp"
#include "gavrel/testing/ServerTest.hpp"

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using Strings = std::vector<std::string>;

namespace {

using TlsCompressionTable = quelm::test::CommandTableTest;

TEST_F(TlsCompressionTable, AsksEverySelectedServiceToSwitchItOff) {
    EXPECT_EQ(run({"-T", "-s", "t-beta", "t-alpha", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH"}), "");
    // Services given as t-beta t-alpha are handled in name order, and both switch compression off
    // before either commits.
    EXPECT_THAT(journal, ElementsAreArray(
                             {"t-alpha compression off", "t-beta compression off", "t-alpha commit", "t-beta commit"}));
    EXPECT_THAT(log.lines(),
                IsSupersetOf({"DEBUG: Disable TLS compression.", "DEBUG: => t-alpha.", "DEBUG: => t-beta."}));
}

struct ApacheVersion {
    const char* name;
    std::string version; ///< what the control program reports
    std::string file;    ///< Apache's file afterwards
    std::string log;     ///< among the DEBUG lines
};

void PrintTo(const ApacheVersion& v, std::ostream* out) { *out << v.name; }

class ApacheVersions : public quelm::test::ServerTest, public ::testing::WithParamInterface<ApacheVersion> {};

TEST_P(ApacheVersions, DecideWhetherApacheGetsTheDirective) {
    const ApacheVersion& v = GetParam();
    apache().nginx();
    // The version output the tool reads the Apache version from; -v on the run makes the DEBUG
    // lines visible.
    box.state("apachectl/v.out", "Server version: Apache/" + v.version + " (Unix)\n");
    const quelm::test::SandboxRun r = run("gavrel -v -T -s apache nginx -p TLSv1.2 -c HIGH");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(content("/etc/httpd/conf.d/ssl.conf"), v.file);
    EXPECT_THAT(r.err, HasSubstr(v.log));
    // nginx has no such setting; the set command that follows still runs.
    EXPECT_THAT(r.err, HasSubstr("DEBUG: => nginx.\nDEBUG: ===> at the moment, TLS compression management is not "
                                 "supported.\n"));
    // nginx still gets the set command's protocol and cipher lines.
    EXPECT_EQ(content("/etc/nginx/conf.d/ssl.conf"),
              "ssl_protocols TLSv1.2;\nssl_ciphers HIGH;\nssl_prefer_server_ciphers on;\n");
    // The version is asked with apache2ctl -v, and both services are reloaded whatever the
    // version.
    EXPECT_THAT(box.calls(), IsSupersetOf({"apache2ctl -v", "quelmrc httpd reload", "quelmrc nginx reload"}));
}

const std::string kApacheSet =
    "<IfModule mod_ssl.c>\nSSLProtocol +TLSv1.2\nSSLCipherSuite HIGH\nSSLHonorCipherOrder on\n</IfModule>\n";
// The commands run in name order: the compression setting is queued first.
const std::string kApacheCompressionOff = "<IfModule mod_ssl.c>\nSSLCompression off\nSSLProtocol +TLSv1.2\n"
                                          "SSLCipherSuite HIGH\nSSLHonorCipherOrder on\n</IfModule>\n";

// 2.2.23 and 2.2.24 sit on either side of the limit the skip message names, so the directive
// appears from 2.2.24 on; 2.4.57 checks a later release.
INSTANTIATE_TEST_SUITE_P(
    Versions, ApacheVersions,
    ::testing::Values(ApacheVersion{"TooOld", "2.2.23", kApacheSet,
                                    "DEBUG: ===> skip disabling TLS compression on apache '2.2.23' < '2.2.24'.\n"},
                      ApacheVersion{"FirstWithTheDirective", "2.2.24", kApacheCompressionOff, "DEBUG: => apache.\n"},
                      ApacheVersion{"Current", "2.4.57", kApacheCompressionOff, "DEBUG: => apache.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
