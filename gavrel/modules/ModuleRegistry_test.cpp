#include "gavrel/modules/ModuleRegistry.hpp"

#include <typeindex>

#include <gmock/gmock.h>

#include "error/ApplicationError.hpp"
#include "gavrel/modules/ApacheModule.hpp"
#include "gavrel/modules/CourierModule.hpp"
#include "gavrel/modules/DovecotModule.hpp"
#include "gavrel/modules/KorrinModule.hpp"
#include "gavrel/modules/KostrelModule.hpp"
#include "gavrel/modules/MsmtpModule.hpp"
#include "gavrel/modules/NginxModule.hpp"
#include "gavrel/modules/PostfixModule.hpp"
#include "gavrel/modules/ProftpdModule.hpp"
#include "gavrel/modules/QmailModule.hpp"

using ::testing::ElementsAre;

TEST(ModuleRegistry, KnowsTheElevenServicesInByteOrder) {
    std::vector<std::string> keys;
    for (const auto& entry : moduleRegistry()) keys.push_back(entry.first);
    EXPECT_THAT(keys, ElementsAre("apache", "courier", "courier-imap", "dovecot", "korrin", "kostrel", "msmtp", "nginx",
                                  "postfix", "proftpd", "qmail"));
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

TEST(ModuleRegistry, EachKeyLeadsToItsServicesModule) {
    const struct {
        const char* key;
        std::type_index module;
    } cases[] = {
        {"apache", typeid(ApacheModule)},   {"courier", typeid(CourierModule)}, {"courier-imap", typeid(CourierModule)},
        {"dovecot", typeid(DovecotModule)}, {"korrin", typeid(KorrinModule)},   {"kostrel", typeid(KostrelModule)},
        {"msmtp", typeid(MsmtpModule)},     {"nginx", typeid(NginxModule)},     {"postfix", typeid(PostfixModule)},
        {"proftpd", typeid(ProftpdModule)}, {"qmail", typeid(QmailModule)},
    };
    for (const auto& c : cases) {
        Module& module = getModule(c.key);
        EXPECT_EQ(std::type_index(typeid(module)), c.module) << c.key;
    }
}

TEST(ModuleRegistry, OtherNamesAreTheKeysOfTheSameInstance) {
    EXPECT_THAT(otherNamesOfModule("courier"), ElementsAre("courier-imap"));
    EXPECT_THAT(otherNamesOfModule("httpd"), ::testing::IsEmpty());
    for (const auto& entry : moduleRegistry()) {
        std::vector<std::string> same;
        for (const auto& other : moduleRegistry())
            if (other.first != entry.first && &other.second() == &entry.second()) same.push_back(other.first);
        EXPECT_EQ(otherNamesOfModule(entry.first), same) << entry.first;
    }
}
