/*
 * Tests the ProFTPD module in two ways. Fixture tests build it over a temporary directory that
 * holds a minimal main configuration, then compare the file it writes. Sandbox tests run the
 * driver against /etc and check its output, and check that no service command is called.
 */
#include "gavrel/modules/ProftpdModule.hpp"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "gavrel/modules/testing/DriverRun.hpp"
#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"

using ::testing::ElementsAre;

namespace {

class ProftpdModuleTest : public quelm::test::ModuleFileTest {
protected:
    // Declared before module, so the main configuration exists by the time the module's
    // constructor checks for it.
    const std::string mainConfig = [this] {
        const std::string main = dir.path("proftpd.conf").string();
        std::ofstream(main) << "ServerName ftp\n";
        return main;
    }();
    ProftpdModule module{mainConfig, path};
};

// Once the module joins them, these become 'TLSProtocol TLSv1.1 TLSv1.2' and 'TLSCipherSuite
// HIGH:!aNULL'.
const Protocol kProtocol{{"TLSv1.1", "TLSv1.2"}, {"HIGH", "!aNULL"}};

} // namespace

TEST_F(ProftpdModuleTest, NewFileHoldsTheDirectivesInsideTheGlobalTlsBlock) {
    quelm::test::LogCapture log;
    module.setProtocol("proftpd", kProtocol);
    EXPECT_TRUE(module.reload("proftpd"));
    EXPECT_EQ(content(), "<Global>\n"
                         "<IfModule mod_tls.c>\n"
                         "TLSProtocol TLSv1.1 TLSv1.2\n"
                         "TLSCipherSuite HIGH:!aNULL\n"
                         "</IfModule>\n"
                         "</Global>\n");
    // Reload still succeeds and logs only that there is no service to reload.
    EXPECT_THAT(log.lines(), ElementsAre("DEBUG: ===> no service to reload."));
}

TEST_F(ProftpdModuleTest, DhParamsGetABlockOfTheirOwnAndARepeatedSetChangesNothing) {
    module.setProtocol("proftpd", kProtocol);
    ASSERT_TRUE(module.commit());
    // The DH directive is queued after the first commit, so it lands in a second Global block
    // appended below the first rather than merged into it.
    module.setDhParam("proftpd", 2048);
    EXPECT_TRUE(module.reload("proftpd"));
    const std::string expected = "<Global>\n<IfModule mod_tls.c>\n"
                                 "TLSProtocol TLSv1.1 TLSv1.2\nTLSCipherSuite HIGH:!aNULL\n"
                                 "</IfModule>\n</Global>\n"
                                 "<Global>\n<IfModule mod_tls.c>\n"
                                 "TLSDHParamFile /usr/local/qlm/etc/dhparams2048.pem\n"
                                 "</IfModule>\n</Global>\n";
    EXPECT_EQ(content(), expected);

    quelm::test::LogCapture log;
    // Queueing the same protocol again leaves the file byte for byte as it was and logs that
    // nothing changed.
    module.setProtocol("proftpd", kProtocol);
    EXPECT_TRUE(module.reload("proftpd"));
    EXPECT_EQ(content(), expected);
    EXPECT_THAT(log.lines(), ElementsAre("DEBUG: ===> no changes."));
}

TEST_F(ProftpdModuleTest, InstalledOnlyWithTheMainConfiguration) {
    EXPECT_TRUE(module.isInstalled());
    // Its own file does not count: that is the one the tool writes.
    std::ofstream(path) << "TLSProtocol TLSv1.2\n";
    EXPECT_FALSE(ProftpdModule(dir.path("absent.conf").string(), path).isInstalled());
}

TEST_F(ProftpdModuleTest, CertificatesAndCompressionAreNotManaged) {
    module.setCertificate("proftpd", quelm::files::emptyFileHandle());
    module.setTlsCompression("proftpd", false);
    // Both calls still record proftpd as changed, once each, yet nothing is queued: commit reports
    // false and the file is never created.
    EXPECT_THAT(changedServices(), ElementsAre("proftpd", "proftpd"));
    EXPECT_FALSE(module.commit());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ProftpdModuleSandbox, WritesItsOwnFileAndReloadsNothing) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // The main configuration only needs to exist. The driver checks installation, queues TLSv1.2
    // with cipher HIGH, and commits.
    box.setup("echo 'Include /etc/proftpd.d/*.conf' > /etc/proftpd.conf\nmkdir /etc/proftpd.d");
    const auto r = quelm::test::runDriverThen(box, "installed proftpd protocol proftpd TLSv1.2 HIGH commit",
                                              quelm::test::keep("/etc/proftpd.d/ssl.conf", "ssl.conf"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DEBUG: ===> no service to reload.\n"
                     "installed proftpd yes\n"
                     "reload proftpd ok\n"
                     "exit 0\n");
    EXPECT_EQ(box.read("ssl.conf"), "<Global>\n<IfModule mod_tls.c>\nTLSProtocol TLSv1.2\nTLSCipherSuite HIGH\n"
                                    "</IfModule>\n</Global>\n");
    // No external command runs, so the FTP server is left alone.
    EXPECT_THAT(box.calls(), ::testing::IsEmpty());
}

TEST(ProftpdModuleSandbox, NotInstalledWithoutTheMainConfiguration) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // The module's own file exists here, yet without /etc/proftpd.conf the driver reports it as
    // not installed.
    box.setup("mkdir /etc/proftpd.d && touch /etc/proftpd.d/ssl.conf");
    const auto r = quelm::test::runDriverThen(box, "installed proftpd");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed proftpd no\nexit 0\n");
}
