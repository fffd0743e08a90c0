#include "gavrel/modules/ModuleRegistry.hpp"

#include <gmock/gmock.h>

#include "app/ApplicationError.hpp"

using ::testing::ElementsAre;

TEST(ModuleRegistry, KnowsTheElevenServicesInByteOrder) {
    std::vector<std::string> keys;
    for (const auto& entry : moduleRegistry()) keys.push_back(entry.first);
    EXPECT_THAT(keys, ElementsAre("apache", "courier", "courier-imap", "dovecot", "korrin",
                                  "kostrel", "msmtp", "nginx", "postfix", "proftpd", "qmail"));
}

TEST(ModuleRegistry, GetModuleGivesOneInstancePerModule) {
    EXPECT_EQ(&getModule("nginx"), &getModule("nginx"));
    EXPECT_NE(&getModule("nginx"), &getModule("korrin"));
    EXPECT_EQ(&getModule("courier"), &getModule("courier-imap"));
}

TEST(ModuleRegistry, UnknownNameIsAnApplicationErrorWithCodeOne) {
    for (const char* name : {"Nginx", "", "httpd"}) {
        try {
            getModule(name);
            ADD_FAILURE() << name;
        } catch (const quelm::ApplicationError& e) {
            EXPECT_STREQ(e.what(), ("Unknown service '" + std::string(name) + "'.").c_str());
            EXPECT_EQ(e.exitCode(), 1);
        }
    }
}

TEST(ModuleRegistry, ServicesWithoutModulesYetCountAsNotInstalled) {
    for (const char* name : {"courier", "courier-imap", "dovecot", "kostrel", "msmtp", "postfix",
                             "proftpd", "qmail"})
        EXPECT_FALSE(getModule(name).isInstalled()) << name;
}
