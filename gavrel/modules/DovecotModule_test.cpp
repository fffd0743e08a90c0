/*
 * Checks the lines the Dovecot module writes, using a scratch file and a service double that
 * counts reloads. In a sandbox, it also runs the command driver to check the certificate install
 * and the reload.
 */
#include "gavrel/modules/DovecotModule.hpp"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/modules/testing/DriverRun.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"

namespace {

class DovecotModuleTest : public quelm::test::ModuleFileTest {
protected:
    // The "/private" directory makes the expected certificate paths start with /private.
    DovecotModule module{service, path, "/private"};
};

} // namespace

TEST_F(DovecotModuleTest, FirstSetCreatesTheDropInFile) {
    module.setProtocol("dovecot", Protocol{{"TLSv1.1", "TLSv1.2"}, {"a", "b"}});
    EXPECT_TRUE(module.reload("dovecot"));
    EXPECT_EQ(content(), "ssl_min_protocol=TLSv1.1\n"
                         "ssl_cipher_list=a:b\n"
                         "ssl_prefer_server_ciphers=yes\n");
    // The first commit creates the file, so the service reloads once.
    EXPECT_EQ(service->reloads, 1);

    module.setProtocol("dovecot", Protocol{{"TLSv1.1", "TLSv1.2"}, {"a", "b"}});
    EXPECT_TRUE(module.reload("dovecot"));
    // The same settings leave the file unchanged, and onSetProtocol does not force a reload, so
    // the count stays at 1.
    EXPECT_EQ(service->reloads, 1);
}

TEST_F(DovecotModuleTest, FirstProtocolIsWrittenAsItComesButMustExist) {
    // Custom settings reach the module unchecked; Dovecot judges the name.
    module.setProtocol("dovecot", Protocol{{"TLSv1.3"}, {"HIGH"}});
    // The empty list throws and is reported, while the line queued by the first call is still
    // waiting.
    module.setProtocol("dovecot", Protocol{{}, {"HIGH"}});
    EXPECT_EQ(quelm::test::lastReason(), "failed to configure 'dovecot': The protocol list is empty.");
    // This commit writes the TLSv1.3 line queued before the failing call.
    EXPECT_TRUE(module.commit());
    EXPECT_THAT(content(), ::testing::StartsWith("ssl_min_protocol=TLSv1.3\n"));
}

TEST_F(DovecotModuleTest, DhParamsAreReadFromTheirFileAndAlwaysReload) {
    // The old ssl_dh line, which names another file, must be replaced rather than repeated.
    std::ofstream(path) << "ssl_dh=</etc/dovecot/dh.pem\n";
    // The second round changes nothing in the file, yet it still reloads, because onSetDhParam
    // returns true.
    for (int round = 1; round <= 2; ++round) {
        module.setDhParam("dovecot", 4096);
        EXPECT_TRUE(module.reload("dovecot"));
        EXPECT_EQ(service->reloads, round);
    }
    EXPECT_EQ(content(), "ssl_dh=</usr/local/qlm/etc/dhparams4096.pem\n"
                         "ssl_dh_parameters_length=4096\n");
}

TEST_F(DovecotModuleTest, WithoutCertificateBothFilesNameTheDefault) {
    // With an empty handle, nothing is installed, and both lines name the default file under
    // /private.
    module.setCertificate("dovecot", quelm::files::emptyFileHandle());
    EXPECT_TRUE(module.commit());
    EXPECT_EQ(content(), "ssl=yes\n"
                         "ssl_cert=</private/ssl-cert-and-key.pem\n"
                         "ssl_key=</private/ssl-cert-and-key.pem\n");
}

// Runs the real driver with a service that is installed and running. It keeps the installed
// certificate, its stat record and the config file for inspection.
TEST(DovecotModuleSandbox, CertificateIsInstalledPrivatelyAndDovecotReloaded) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.service("dovecot", true, true);
    box.setup("mkdir -p /etc/dovecot/conf.d /etc/dovecot/private\n"
              "touch /etc/dovecot/dovecot.conf\n"
              R"(printf 'CERT\nKEY\n' > /root/new.pem)");
    const auto r =
        quelm::test::runDriverThen(box, "installed dovecot certificate dovecot /root/new.pem commit",
                                   quelm::test::keep("/etc/dovecot/private/dovecot.pem", "dovecot.pem") +
                                       quelm::test::keep("/etc/dovecot/conf.d/11-quelm-security-ssl.conf", "ssl.conf"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed dovecot yes\nreload dovecot ok\nexit 0\n");
    EXPECT_EQ(box.read("dovecot.pem"), "CERT\nKEY\n");
    EXPECT_EQ(box.read("dovecot.pem.stat"), "600 0 0\n");
    EXPECT_EQ(box.read("ssl.conf"), "ssl=yes\n"
                                    "ssl_cert=</etc/dovecot/private/dovecot.pem\n"
                                    "ssl_key=</etc/dovecot/private/dovecot.pem\n");
    // The reload is expected to go through the quelmrc control call.
    EXPECT_THAT(box.calls(), ::testing::Contains("quelmrc dovecot reload"));
}

// Without /etc/dovecot/private the certificate install fails, the failure is logged, and the
// driver reports exit 1.
TEST(DovecotModuleSandbox, MissingPrivateDirectoryFailsTheCertificate) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.service("dovecot", true, true);
    box.setup("mkdir -p /etc/dovecot/conf.d && touch /etc/dovecot/dovecot.conf\n"
              "echo CERT > /root/new.pem");
    const auto r =
        quelm::test::runDriverThen(box, "certificate dovecot /root/new.pem commit",
                                   quelm::test::keep("/etc/dovecot/conf.d/11-quelm-security-ssl.conf", "ssl.conf"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, ::testing::StartsWith("DEBUG: ===> failed to configure 'dovecot': "));
    EXPECT_THAT(r.out, ::testing::EndsWith("exit 1\n"));
    // The failed install stops anything from being queued, so the kept config is empty.
    EXPECT_EQ(box.read("ssl.conf"), "");
}
