/*
 * Checks which names isCipherStringName accepts, and that checkCustomSettingsNames rejects bad
 * stored settings with a message that names the settings file.
 */
#include "gavrel/CipherNames.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

TEST(CipherNames, OnlyTheCharactersOfCipherStrings) {
    for (const char* name : {"HIGH", "!aNULL", "ECDHE-RSA-AES128-GCM-SHA256", "TLSv1.2", "@STRENGTH", "+RC4",
                             "kEDH+AESGCM", "a,b", "@SECLEVEL=2", "a_b"})
        EXPECT_TRUE(isCipherStringName(name)) << name;
    // Each rejected name has one character outside the set: directive separators, quotes, shell
    // expansion, whitespace, path characters, or non-ASCII bytes.
    for (const char* name : {"", "HIGH;", "a\nb", "a\rb", "'", "\"", "$(id)", "`id`", "a b", "a\tb", "a:b", "a#b",
                             "a{b", "a}b", "a\\b", "a/b", "\xc3\xa9"})
        EXPECT_FALSE(isCipherStringName(name)) << name;
}

TEST(CipherNames, StoredSettingsNameTheFile) {
    EXPECT_NO_THROW(checkCustomSettingsNames("nginx", {{"TLSv1.2"}, {"HIGH", "!aNULL"}}));
    // The cases cover an unfit protocol, an unfit cipher after a good one, and an empty protocol
    // before a good one.
    for (const Protocol& bad : {Protocol{{"TLSv1.2;"}, {"HIGH"}}, Protocol{{"TLSv1.2"}, {"HIGH", "$(id)"}},
                                Protocol{{"", "TLSv1.2"}, {"HIGH"}}}) {
        try {
            checkCustomSettingsNames("nginx", bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Only the file path is matched, so the rest of the wording may change without
            // breaking the test.
            EXPECT_NE(std::string(e.what()).find("/var/lib/quelm/ssl_nginx.conf"), std::string::npos) << e.what();
        }
    }
}

} // namespace
