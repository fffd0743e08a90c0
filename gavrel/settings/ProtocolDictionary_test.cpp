#include "gavrel/settings/ProtocolDictionary.hpp"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

TEST(ProtocolDictionary, NamesAreCanonicalOldestFirst) {
    EXPECT_THAT(ProtocolDictionary::instance().names, ElementsAre("SSLv3", "TLSv1", "TLSv1.1", "TLSv1.2"));
}

TEST(ProtocolDictionary, LowerCaseLookupGivesCanonicalNameOnlyForKnownNames) {
    const auto& lower = ProtocolDictionary::instance().lowerNames;
    ASSERT_EQ(lower.size(), 4u);
    for (const char* name : {"sslv3", "tlsv1", "tlsv1.1", "tlsv1.2"}) EXPECT_EQ(lower.count(name), 1u) << name;
    EXPECT_EQ(lower.at("tlsv1.2"), "TLSv1.2");
    EXPECT_EQ(lower.at("sslv3"), "SSLv3");
    for (const char* name : {"tlsv1.3", "ssl 2", "sslv2", "TLSv1.2", ""}) EXPECT_EQ(lower.count(name), 0u) << name;
}
