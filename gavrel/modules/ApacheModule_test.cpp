/*
 * Checks ApacheModule against a service double and a file in a temporary place. Directives land in
 * the mod_ssl block of a new file, and matching lines already in the file are rewritten where they
 * stand. An empty queue writes nothing, and SSLCompression depends on the reported version.
 * Sandbox runs go through the module driver with a fake apachectl that reports the version.
 */
#include "gavrel/modules/ApacheModule.hpp"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"
#include "gavrel/modules/testing/VersionCase.hpp"
#include "tests/sandbox/Sandbox.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ApacheModuleTest : public quelm::test::ModuleFileTest {
protected:
    // Built on the fixture's service double and path, so reload counts and file content can be
    // checked without a real Apache.
    ApacheModule module{service, path};
};

} // namespace

TEST_F(ApacheModuleTest, NewFileHoldsTheDirectivesInsideTheModuleBlock) {
    module.setProtocol("apache", Protocol{{"TLSv1.1", "TLSv1.2"}, {"HIGH", "!aNULL"}});
    // reload commits the queue and then reloads the service; the double counts each reload.
    EXPECT_TRUE(module.reload("apache"));
    EXPECT_EQ(content(), "<IfModule mod_ssl.c>\n"
                         "SSLProtocol +TLSv1.1 +TLSv1.2\n"
                         "SSLCipherSuite HIGH:!aNULL\n"
                         "SSLHonorCipherOrder on\n"
                         "</IfModule>\n");
    EXPECT_EQ(service->reloads, 1);

    // The same settings again change no line, so the service is left alone.
    module.setProtocol("apache", Protocol{{"TLSv1.1", "TLSv1.2"}, {"HIGH", "!aNULL"}});
    // Identical values leave every line as it is, so commit reports no edit and reload succeeds
    // without reloading again.
    EXPECT_FALSE(module.commit());
    EXPECT_TRUE(module.reload("apache"));
    EXPECT_EQ(service->reloads, 1);
}

TEST_F(ApacheModuleTest, ExistingLinesAreRewrittenInPlace) {
    std::ofstream(path) << "Listen 443\n"
                           "<VirtualHost *:443>\n"
                           "    SSLProtocol all -SSLv2 # old\n"
                           "    sslciphersuite RC4\n"
                           "</VirtualHost>\n";
    // Matching ignores case and indentation, and the old value with its trailing comment is
    // replaced whole. Only SSLHonorCipherOrder, absent from the file, goes into the appended
    // block.
    module.setProtocol("apache", Protocol{{"TLSv1.2"}, {"a", "b"}});
    EXPECT_TRUE(module.commit());
    EXPECT_EQ(content(), "Listen 443\n"
                         "<VirtualHost *:443>\n"
                         "    SSLProtocol +TLSv1.2\n"
                         "    SSLCipherSuite a:b\n"
                         "</VirtualHost>\n"
                         "<IfModule mod_ssl.c>\n"
                         "SSLHonorCipherOrder on\n"
                         "</IfModule>\n");
}

TEST_F(ApacheModuleTest, EmptyQueueCreatesNoFile) {
    // ApacheModule has no onSetDhParam, so nothing is queued; reload still reports success but
    // creates no file and does not reload.
    module.setDhParam("apache", 2048);
    EXPECT_TRUE(module.reload("apache"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(service->reloads, 0);
}

namespace {

using quelm::test::VersionCase;

class ApacheCompression : public ApacheModuleTest, public ::testing::WithParamInterface<VersionCase> {};

} // namespace

TEST_P(ApacheCompression, OnlyVersionsFrom2_2_24KnowTheDirective) {
    // Sets what service().version() returns for the version check.
    service->versionNumbers = GetParam().version;
    quelm::test::LogCapture log;
    module.setTlsCompression("apache", false);
    // skipped holds the version text expected in the log, or nullptr when the directive must be
    // written.
    if (GetParam().skipped) {
        EXPECT_THAT(log.lines(), ElementsAre(std::string("DEBUG: ===> skip disabling TLS compression on apache '") +
                                             GetParam().skipped + "' < '2.2.24'."));
        EXPECT_FALSE(module.commit());
    } else {
        EXPECT_THAT(log.lines(), IsEmpty());
        EXPECT_TRUE(module.commit());
        EXPECT_EQ(content(), "<IfModule mod_ssl.c>\nSSLCompression off\n</IfModule>\n");
    }
}

// 2.2.23 and 1.9.99 fall below the bound, and the empty and two-part versions fail the size check.
// 2.2.24 is the inclusive boundary, and 2.3.0, 2.4.6 and 3.0.0 pass.
INSTANTIATE_TEST_SUITE_P(Versions, ApacheCompression,
                         ::testing::Values(VersionCase{{2, 2, 23}, "2.2.23"}, VersionCase{{}, ""},
                                           VersionCase{{2, 4}, "2.4"}, VersionCase{{1, 9, 99}, "1.9.99"},
                                           VersionCase{{2, 2, 24}, nullptr}, VersionCase{{2, 3, 0}, nullptr},
                                           VersionCase{{2, 4, 6}, nullptr}, VersionCase{{3, 0, 0}, nullptr}));

namespace {

/// Runs the module driver inside the sandbox with a running Apache whose
/// control program reports `version`.
quelm::test::SandboxRun runApache(quelm::test::Sandbox& box, const std::string& version, const std::string& ops) {
    // httpd is registered as running, and the fake apachectl prints the given version line for
    // "apachectl -v".
    box.service("httpd", true, true);
    box.state("apachectl/v.out", "Server version: Apache/" + version + " (Unix)\n");
    box.setup("mkdir -p /etc/httpd/conf.d\ninstall_fake apachectl /usr/sbin/apachectl");
    return quelm::test::runModuleDriver(box, ops, "/etc/httpd/conf.d/ssl.conf");
}

} // namespace

TEST(ApacheModuleSandbox, SetAndCompressionWriteTheFileAndReloadHttpd) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // Both handlers queue into one pass, so one commit writes all four directives in queue order
    // and httpd is reloaded once.
    const auto r = runApache(box, "2.4.6", "protocol apache TLSv1.2 HIGH compression apache commit");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("ssl.conf"), "<IfModule mod_ssl.c>\nSSLProtocol +TLSv1.2\nSSLCipherSuite HIGH\n"
                                    "SSLHonorCipherOrder on\nSSLCompression off\n</IfModule>\n");
    EXPECT_EQ(r.out, "reload apache ok\nexit 0\n");
    EXPECT_THAT(box.calls(), ::testing::Contains("apachectl -v"));
    EXPECT_THAT(box.calls(), ::testing::Contains("quelmrc httpd reload"));
}

TEST(ApacheModuleSandbox, OldApacheSkipsCompression) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    const auto r = runApache(box, "2.2.23", "compression apache commit");
    ASSERT_EQ(r.status, 0) << r.err;
    // The skip leaves the queue empty, so the commit logs no changes; reload is still reported ok,
    // and ssl.conf stays empty.
    EXPECT_EQ(r.out, "DEBUG: ===> skip disabling TLS compression on apache '2.2.23' < '2.2.24'.\n"
                     "DEBUG: ===> no changes.\n"
                     "reload apache ok\n"
                     "exit 0\n");
    EXPECT_EQ(box.read("ssl.conf"), "");
}
