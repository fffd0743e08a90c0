/*
 * Exercises a typed option's fallbacks, copying between options, validators, description refreshes
 * and nameless options. The fixture is one command holding a string-list option and a bool switch.
 */
#include "option/TypedOption.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace quelm::option {
namespace {

using Strings = std::vector<std::string>;
using detail::ValueKind;

// Provider for a fallback: value {"p"} with help text "P".
std::tuple<Strings, std::string> provided(const NontypedOption&) { return {Strings{"p"}, "P"}; }

void split(const NontypedOption&, Strings& value, const Strings& tokens) {
    value.insert(value.end(), tokens.begin(), tokens.end());
}

struct Options : ::testing::Test {
    Parser parser;
    CommandGroup group{CommandGroupProperty(&parser.globalCommands(), "Commands")};
    Command command{CommandProperty(&group, "cmd", "")};
    // Built untyped with a token parser, so it starts with no default or implicit value.
    TypedOption<Strings> services{NontypedProperty(&command, "services", "s").parser(split)};
    TypedOption<bool> custom{TypedProperty<bool>(&command, "custom", "C")};
};

TEST_F(Options, MissingKindValueNamesTheKind) {
    try {
        services.kindValue(ValueKind::Implicit);
        ADD_FAILURE() << "found";
    } catch (const WrongUsageError& e) {
        EXPECT_STREQ("The option '--services' doesn't have implicit value.", e.what());
    }
    // A bool option from TypedProperty gets implicit true from its builder.
    EXPECT_TRUE(custom.kindValue(ValueKind::Implicit));
}

TEST_F(Options, LastFallbackSettingWins) {
    services.defaultValue(Strings{"v"});
    // Installing the provider supersedes the stored default, and setting the default again
    // supersedes the provider.
    services.valueProvider(ValueKind::Default, provided);
    EXPECT_EQ(Strings{"p"}, services.kindValue(ValueKind::Default));
    services.defaultValue(Strings{"v"});
    EXPECT_EQ(Strings{"v"}, services.kindValue(ValueKind::Default));
}

TEST_F(Options, AssignFromRefusesAnotherType) {
    custom.setValue(true);
    try {
        services.assignFrom(custom);
        ADD_FAILURE() << "assigned";
    } catch (const InvalidTypeError& e) {
        EXPECT_STREQ("Invalid type-conversion of the option '--custom'.", e.what());
    }
    TypedOption<bool> other{TypedProperty<bool>(&command, "other", "")};
    other.assignFrom(custom);
    EXPECT_TRUE(other.value());
    // assignFrom marks the target assigned but not given, so without a validator it is not
    // specified.
    EXPECT_FALSE(other.isSpecified());
}

TEST_F(Options, DescriptionChangeReachesTheOwners) {
    const auto options = command.getDescription(80, false);
    const auto commands = parser.globalCommands().getDescription(80, false);
    // An empty description leaves the command's help as it was; only real text changes it.
    services.description("");
    EXPECT_EQ(options, command.getDescription(80, false));
    services.description("Process only selected services.");
    EXPECT_NE(options, command.getDescription(80, false));
    // The command registries describe switches, not the commands' options.
    EXPECT_EQ(commands, parser.globalCommands().getDescription(80, false));
}

TEST_F(Options, ValidatorAnswersWhetherSpecified) {
    services.validator([](const NontypedOption&, const Strings& value) { return !value.empty(); });
    services.setValue({});
    EXPECT_FALSE(services.isSpecified());
    services.setValue({"x"});
    EXPECT_TRUE(services.isSpecified());
}

TEST_F(Options, NamelessOptionsAreNotRegistered) {
    // Only the builder given a description yields a settings record; the bare one is called
    // "unnamed option" and rejects setters.
    TypedOption<bool> withRecord{std::move(NontypedProperty(&command).description("d"))};
    TypedOption<bool> withoutRecord{NontypedProperty(&command)};
    EXPECT_EQ("option '--?"
              "?"
              "?'",
              detail::optionDisplayName(withRecord));
    EXPECT_EQ("unnamed option", detail::optionDisplayName(withoutRecord));
    // Neither nameless option joins the command, leaving the two named fixture options.
    EXPECT_EQ(2u, command.options().size());
    EXPECT_THROW(withoutRecord.description("x"), WrongUsageError);
}

} // namespace
} // namespace quelm::option
