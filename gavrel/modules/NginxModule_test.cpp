#include "gavrel/modules/NginxModule.hpp"

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>

#include "gavrel/modules/KorrinModule.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"
#include "tests/sandbox/Sandbox.hpp"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Maker {
    const char* name;
    std::function<std::unique_ptr<Module>(std::shared_ptr<quelm::process::Service>, std::string)> make;
};

void PrintTo(const Maker& m, std::ostream* os) { *os << m.name; }

template <typename M>
Maker maker(const char* name) {
    return {name, [](std::shared_ptr<quelm::process::Service> service, std::string path) {
                return std::make_unique<M>(std::move(service), std::move(path));
            }};
}

/// nginx and the panel's web server share the nginx syntax.
class NginxSyntax : public quelm::test::ModuleFileTest, public ::testing::WithParamInterface<Maker> {
protected:
    std::unique_ptr<Module> module = GetParam().make(service, path);
};

} // namespace

TEST_P(NginxSyntax, ProtocolsAndDhParamsAreWrittenInCallOrderByOneCommit) {
    module->setProtocol("nginx", Protocol{{"TLSv1.2"}, {"a", "b"}});
    module->setDhParam("nginx", 2048);
    EXPECT_TRUE(module->reload("nginx"));
    EXPECT_EQ(content(), "ssl_protocols TLSv1.2;\n"
                         "ssl_ciphers a:b;\n"
                         "ssl_prefer_server_ciphers on;\n"
                         "ssl_dhparam /usr/local/qlm/etc/dhparams2048.pem;\n");
    EXPECT_EQ(service->reloads, 1);
}

TEST_P(NginxSyntax, SameDhParamsStillReloadButSameProtocolsDoNot) {
    module->setDhParam("nginx", 2048);
    module->setProtocol("nginx", Protocol{{"TLSv1.1", "TLSv1.2"}, {"HIGH"}});
    EXPECT_TRUE(module->reload("nginx"));
    EXPECT_EQ(service->reloads, 1);

    // A regenerated parameter file keeps its path: reload all the same.
    module->setDhParam("nginx", 2048);
    EXPECT_TRUE(module->reload("nginx"));
    EXPECT_EQ(service->reloads, 2);

    module->setProtocol("nginx", Protocol{{"TLSv1.1", "TLSv1.2"}, {"HIGH"}});
    EXPECT_TRUE(module->reload("nginx"));
    EXPECT_EQ(service->reloads, 2);
    EXPECT_THAT(content(), HasSubstr("ssl_protocols TLSv1.1 TLSv1.2;\n"));
}

TEST_P(NginxSyntax, CompressionIsNotSupportedAndCreatesNoFile) {
    module->setTlsCompression("nginx", false);
    EXPECT_FALSE(module->commit());
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Modules, NginxSyntax,
                         ::testing::Values(maker<NginxModule>("Nginx"), maker<KorrinModule>("Korrin")),
                         [](const auto& info) { return std::string(info.param.name); });

using quelm::test::runModuleDriver;

TEST(NginxModuleSandbox, RepeatedDhParamsReloadTheRunningServiceEachTime) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.service("nginx", true, true);
    box.setup("mkdir -p /etc/nginx/conf.d && touch /etc/nginx/nginx.conf");
    const auto r = runModuleDriver(box, "dh nginx 2048 commit dh nginx 2048 commit", "/etc/nginx/conf.d/ssl.conf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("ssl.conf"), "ssl_dhparam /usr/local/qlm/etc/dhparams2048.pem;\n");
    EXPECT_EQ(r.out, "reload nginx ok\nreload nginx ok\nexit 0\n");
    EXPECT_THAT(box.calls(), ::testing::ElementsAre("quelmrc nginx exists", "quelmrc nginx status",
                                                    "quelmrc nginx reload", "quelmrc nginx reload"));
}

TEST(NginxModuleSandbox, MissingControlToolFailsTheServiceInsteadOfCallingItStopped) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup("mkdir -p /etc/nginx/conf.d && touch /etc/nginx/nginx.conf\n"
              "rm /usr/local/qlm/admin/sbin/quelmrc");
    const auto r = runModuleDriver(box, "protocol nginx TLSv1.2 HIGH commit", "/etc/nginx/conf.d/ssl.conf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("ERROR: failed to configure 'nginx': failed on execve("
                                 "'/usr/local/qlm/admin/sbin/quelmrc', ...): No such file or directory\n"));
    EXPECT_THAT(r.out, HasSubstr("reload nginx failed\nexit 1\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("service is stopped")));
    EXPECT_THAT(box.read("ssl.conf"), HasSubstr("ssl_protocols TLSv1.2;\n"));
}

TEST(NginxModuleSandbox, StoppedServiceIsNotStarted) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.service("nginx", true, false);
    box.setup("mkdir -p /etc/nginx/conf.d && touch /etc/nginx/nginx.conf");
    const auto r = runModuleDriver(box, "protocol nginx TLSv1.2 HIGH commit", "/etc/nginx/conf.d/ssl.conf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DEBUG: ===> service is stopped, no reload.\nreload nginx ok\nexit 0\n");
    EXPECT_THAT(box.calls(), ::testing::ElementsAre("quelmrc nginx exists", "quelmrc nginx status"));
}

TEST(KorrinModuleSandbox, MissingDirectoryFailsTheCommit) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.service("korrin", true, true);
    const auto r = runModuleDriver(box, "protocol korrin TLSv1.2 HIGH commit", "/etc/korrin/conf.d/ssl.conf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DEBUG: ===> failed to configure 'korrin': Can not create temporary file for "
                     "'/etc/korrin/conf.d/ssl.conf': No such file or directory.\n"
                     "reload korrin failed\n"
                     "exit 1\n");
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc korrin reload")));
}
