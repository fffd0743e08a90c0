#include "gavrel/modules/MsmtpModule.hpp"

#include <fstream>

#include <gmock/gmock.h>

#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"

using ::testing::ElementsAre;

namespace {

class MsmtpModuleTest : public quelm::test::ModuleFileTest {};

} // namespace

TEST_F(MsmtpModuleTest, EverySettingIsRecordedButNothingIsWritten) {
    const std::string text = "account default\ntls on\n";
    std::ofstream(path) << text;
    MsmtpModule module(path);
    ASSERT_TRUE(module.isInstalled());

    quelm::test::LogCapture log;
    module.setProtocol("msmtp", Protocol{{"TLSv1.2"}, {"HIGH"}});
    module.setTlsCompression("msmtp", false);
    module.setDhParam("msmtp", 2048);
    module.setCertificate("msmtp", quelm::files::emptyFileHandle());
    EXPECT_TRUE(module.reload("msmtp"));
    EXPECT_THAT(log.lines(),
                ElementsAre("DEBUG: ===> at the moment, protocols and ciphers management is not supported.",
                            "DEBUG: ===> at the moment, TLS compression management is not supported.",
                            "DEBUG: ===> at the moment, DH param size management is not supported.",
                            "DEBUG: ===> at the moment, SSL certificate management is not supported.",
                            "DEBUG: ===> no changes."));
    EXPECT_THAT(changedServices(), ElementsAre("msmtp", "msmtp", "msmtp", "msmtp"));
    EXPECT_EQ(content(), text);
}

TEST_F(MsmtpModuleTest, NotInstalledWithoutItsFile) {
    EXPECT_FALSE(MsmtpModule(path).isInstalled());
    EXPECT_FALSE(MsmtpModule(dir.path("").string()).isInstalled());
}
