/*
 * Checks accepted and refused long names and letters against the exact messages, and how
 * NameStorage combines the two names into the string handed to the command-line library.
 */
#include "option/detail/NameRules.hpp"

#include "option/detail/NameStorage.hpp"

#include <gtest/gtest.h>

namespace quelm::option::detail {
namespace {

TEST(NameRules, LongNames) {
    const std::string length = "is bad for a long name, because the length should be more than 1 character.";
    const struct {
        std::string name;
        std::string answer;
    } cases[] = {
        {"set", ""},
        {"a1", ""},
        {"strong-dh_2", ""},
        {"x", "The string ('x') " + length},
        {"", "The string ('') " + length},
        {"1a", "The string ('1a') is bad for a long name, because the character ('1') is not allowed."},
        {"-ab", "The string ('-ab') is bad for a long name, because the character ('-') is not allowed."},
        {"ab_", "The string ('ab_') is bad for a long name, because the character ('_') is not allowed."},
        {"-a b", "The string ('-a b') is bad for a long name, because the character (' ') is not allowed."},
    };
    // In "-a b" both '-' and ' ' break the rules, but the character scan reaches the blank before
    // the position checks run, so ' ' is named.
    for (const auto& c : cases) EXPECT_EQ(c.answer, checkLongName(c.name)) << c.name;
}

TEST(NameRules, Letters) {
    for (char letter : {'a', 'z', 'A', 'Z'}) EXPECT_EQ("", checkShortName(letter)) << letter;
    for (char letter : {'1', '-', '_', ' '})
        EXPECT_EQ(std::string("The character ('") + letter + "') is bad for a short name.", checkShortName(letter));
}

TEST(NameStorage, NameHandedToTheLibrary) {
    const struct {
        const char* longName;
        char letter;
        const char* boostName;
    } cases[] = {{"set", 'a', "set,a"}, {"set", 0, "set"}, {"", 'l', ",l"}, {"", 0, ""}};
    for (const auto& c : cases) {
        NameStorage names;
        // On a fresh record setNames answers false only when both values are still the defaults,
        // the {"", 0} case; a second identical call always answers false.
        EXPECT_TRUE(names.setNames(c.longName, c.letter) || c.letter == 0);
        EXPECT_EQ(c.boostName, names.boostName);
        EXPECT_FALSE(names.setNames(c.longName, c.letter));
    }
}

} // namespace
} // namespace quelm::option::detail
