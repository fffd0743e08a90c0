/*
 * Checks the order in which switchName picks a spelling. The long name wins over the letter, a
 * letter alone gets a single dash, and an option built without any name falls back to the
 * placeholder.
 */
#include "option/SwitchName.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/NontypedProperty.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <gtest/gtest.h>

namespace quelm::option {
namespace {

TEST(SwitchName, LongNameFirstThenLetterThenPlaceholder) {
    Parser parser;
    CommandGroup group{CommandGroupProperty(&parser.globalCommands(), "Commands")};
    Command command{CommandProperty(&group, "cmd", "")};
    TypedOption<bool> both{TypedProperty<bool>(&command, "services", "s")};
    TypedOption<bool> longOnly{TypedProperty<bool>(&command, "ciphers")};
    // An empty long name counts as no long name, so only the letter is left.
    TypedOption<bool> letterOnly{TypedProperty<bool>(&command, "", "x")};
    // Built from an untyped builder given a description, so it has a settings record but neither
    // name.
    TypedOption<bool> nameless{std::move(NontypedProperty(&command).description("no names"))};

    EXPECT_EQ(switchName(both), "--services");
    EXPECT_EQ(switchName(longOnly), "--ciphers");
    EXPECT_EQ(switchName(letterOnly), "-x");
    // The adjacent literals join into the three-question-mark placeholder; splitting them keeps
    // question-mark pairs from being read as trigraphs.
    EXPECT_EQ(switchName(nameless), "--??"
                                    "?");
}

} // namespace
} // namespace quelm::option
