#include "gavrel/modules/PostfixModule.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/modules/testing/DriverRun.hpp"
#include "gavrel/modules/testing/GivenCertificate.hpp"
#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"
#include "gavrel/modules/testing/VersionCase.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// Postfix with a stand-in postconf that logs each run's arguments, each in
/// brackets, and fails the run whose number is in "fail-at".
class PostfixModuleTest : public quelm::test::ModuleFileTest {
protected:
    void SetUp() override {
        ModuleFileTest::SetUp();
        std::ofstream(postconf) << "#!/bin/sh\n"
                                   "cd '"
                                << dir.path("").string()
                                << "' || exit 99\n"
                                   R"(for a in "$@"; do printf '[%s]' "$a"; done >> runs)"
                                   "\n"
                                   "echo >> runs\n"
                                   "[ -f fail-at ] && [ $(wc -l < runs) -eq $(cat fail-at) ] && exit 1\n"
                                   "exit 0\n";
        std::filesystem::permissions(postconf, std::filesystem::perms::owner_all);
    }

    std::vector<std::string> runs() const {
        std::vector<std::string> lines;
        std::istringstream text(dir.read("runs"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    const std::string postconf = dir.path("postconf").string();
    const std::string certificateDir = dir.path("").string();
    PostfixModule module{service, postconf, certificateDir};
};

const Protocol kProtocol{{"TLSv1.1", "TLSv1.2"}, {"a", "b"}};

} // namespace

TEST_F(PostfixModuleTest, ProtocolsAreFiveSettingsEachOneArgument) {
    module.setProtocol("postfix", kProtocol);
    EXPECT_THAT(runs(), IsEmpty());
    EXPECT_TRUE(module.reload("postfix"));
    EXPECT_THAT(runs(),
                ElementsAre("[-e][smtpd_tls_ciphers=medium]", "[-e][smtpd_tls_mandatory_ciphers=medium]",
                            "[-e][tls_medium_cipherlist=a:b]", "[-e][smtpd_tls_mandatory_protocols=TLSv1.1 TLSv1.2]",
                            "[-e][smtpd_tls_protocols=TLSv1.1 TLSv1.2]"));
    EXPECT_EQ(service->reloads, 1);

    // postconf does not say whether a value was new: every applied queue reloads.
    module.setProtocol("postfix", kProtocol);
    EXPECT_TRUE(module.reload("postfix"));
    EXPECT_EQ(runs().size(), 10u);
    EXPECT_EQ(service->reloads, 2);
}

TEST_F(PostfixModuleTest, DhParamsKeepTheirHistoricalParameterName) {
    module.setDhParam("postfix", 2048);
    EXPECT_TRUE(module.reload("postfix"));
    EXPECT_THAT(runs(), ElementsAre("[-e][smtpd_tls_dh1024_param_file=/usr/local/qlm/etc/"
                                    "dhparams2048.pem]"));
    EXPECT_EQ(service->reloads, 1);
}

TEST_F(PostfixModuleTest, SetAndDefaultCertificateRunEightSettingsAndOneReload) {
    module.setProtocol("postfix", kProtocol);
    module.setCertificate("postfix", quelm::files::emptyFileHandle());
    EXPECT_TRUE(module.reload("postfix"));
    const std::string fallback = dir.path("postfix_default.pem").string();
    EXPECT_THAT(runs(),
                ElementsAre(::testing::_, ::testing::_, ::testing::_, ::testing::_, ::testing::_,
                            "[-e][smtpd_tls_security_level=may]", "[-e][smtpd_tls_key_file=$smtpd_tls_cert_file]",
                            "[-e][smtpd_tls_cert_file=" + fallback + "]"));
    EXPECT_EQ(service->reloads, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("postfix.pem")));
}

TEST_F(PostfixModuleTest, CertificateIsInstalledPrivately) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to root";
    module.setCertificate("postfix", quelm::test::givenCertificate(dir));
    EXPECT_TRUE(module.commit());

    const std::string installed = dir.path("postfix.pem").string();
    quelm::test::expectPrivateCopy(installed);
    EXPECT_EQ(runs().back(), "[-e][smtpd_tls_cert_file=" + installed + "]");
}

TEST_F(PostfixModuleTest, FailingRunStopsTheCommitWithoutReload) {
    std::ofstream(dir.path("fail-at")) << "2";
    module.setProtocol("postfix", kProtocol);
    EXPECT_FALSE(module.reload("postfix"));
    EXPECT_THAT(runs(), ElementsAre("[-e][smtpd_tls_ciphers=medium]", "[-e][smtpd_tls_mandatory_ciphers=medium]"));
    EXPECT_EQ(service->reloads, 0);
    EXPECT_EQ(quelm::test::exitCode(), 1);
    EXPECT_EQ(quelm::test::lastReason(), "failed to configure 'postfix': " + postconf + " exit with error_code 1.");
}

/// postconf reads main.cf and puts a new one in its place: it runs only
/// while a regular file stands there (a root link to one counts) or none.
TEST_F(PostfixModuleTest, RunsOnlyOverARegularMainConfig) {
    namespace fs = std::filesystem;
    const std::string mainCf = dir.path("main.cf").string();
    const struct {
        const char* name;
        void (*make)(const std::string& dir, const std::string& mainCf);
        const char* why; ///< nullptr: postconf runs
    } cases[] = {
        {"a regular file", [](const std::string&, const std::string& m) { std::ofstream(m) << "a = b\n"; }, nullptr},
        {"a link to one",
         [](const std::string& d, const std::string& m) {
             std::ofstream(d + "/real.cf") << "a = b\n";
             fs::create_symlink("real.cf", m);
         },
         nullptr},
        {"a directory", [](const std::string&, const std::string& m) { fs::create_directory(m); }, "Is a directory"},
        {"a FIFO", [](const std::string&, const std::string& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.setExitCode(0, "");
        fs::remove(dir.path("runs"));
        const int reloads = service->reloads;
        c.make(certificateDir, mainCf);
        PostfixModule postfix{service, postconf, certificateDir};
        postfix.setDhParam("postfix", 2048);
        EXPECT_EQ(postfix.reload("postfix"), c.why == nullptr);
        if (c.why) {
            EXPECT_FALSE(fs::exists(dir.path("runs")));
            EXPECT_EQ(service->reloads, reloads);
            EXPECT_EQ(quelm::test::lastReason(),
                      "failed to configure 'postfix': Can not write the file '" + mainCf + "': " + c.why + ".");
        } else {
            EXPECT_EQ(runs().size(), 1u);
            EXPECT_EQ(service->reloads, reloads + 1);
        }
        fs::remove_all(mainCf);
    }
}

namespace {

using quelm::test::VersionCase;

class PostfixCompression : public PostfixModuleTest, public ::testing::WithParamInterface<VersionCase> {};

} // namespace

TEST_P(PostfixCompression, OnlyVersionsFrom2_11CanSwitchItOff) {
    service->versionNumbers = GetParam().version;
    quelm::test::LogCapture log;
    module.setTlsCompression("postfix", false);
    EXPECT_TRUE(module.reload("postfix"));
    if (GetParam().skipped) {
        EXPECT_THAT(log.lines(), ElementsAre(std::string("DEBUG: ===> skip disabling TLS compression on "
                                                         "postfix '") +
                                                 GetParam().skipped + "' < '2.11'.",
                                             "DEBUG: ===> no changes."));
        EXPECT_THAT(runs(), IsEmpty());
    } else {
        EXPECT_THAT(log.lines(), IsEmpty());
        EXPECT_THAT(runs(), ElementsAre("[-e][tls_ssl_options=no_compression]"));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, PostfixCompression,
                         ::testing::Values(VersionCase{{2, 10, 1}, "2.10.1"}, VersionCase{{}, ""},
                                           VersionCase{{2}, "2"}, VersionCase{{1, 12, 0}, "1.12.0"},
                                           VersionCase{{2, 11, 0}, nullptr}, VersionCase{{3, 0}, nullptr},
                                           VersionCase{{3, 1, 4}, nullptr}));

TEST(PostfixModuleSandbox, SettingsGoThroughPostconfAndPostfixIsReloaded) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.service("postfix", true, true);
    box.state("postconf/d.out", "mail_version = 3.4.14\n");
    box.setup("install_fake postconf /usr/sbin/postconf");
    const auto r =
        quelm::test::runDriverThen(box, "installed postfix protocol postfix TLSv1.2 HIGH compression postfix commit");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed postfix yes\nreload postfix ok\nexit 0\n");
    std::vector<std::string> settings;
    for (const std::string& call : box.calls())
        if (call.rfind("postconf -e ", 0) == 0) settings.push_back(call.substr(12));
    EXPECT_THAT(settings, ElementsAre("smtpd_tls_ciphers=medium", "smtpd_tls_mandatory_ciphers=medium",
                                      "tls_medium_cipherlist=HIGH", "smtpd_tls_mandatory_protocols=TLSv1.2",
                                      "smtpd_tls_protocols=TLSv1.2", "tls_ssl_options=no_compression"));
    EXPECT_THAT(box.calls(), ::testing::Contains("postconf -d mail_version"));
    EXPECT_EQ(box.calls().back(), "quelmrc postfix reload");
}
