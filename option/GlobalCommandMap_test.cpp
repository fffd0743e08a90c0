/*
 * Checks which declarations the option registries refuse as clashes. Each Clash row starts from a
 * fresh World, runs one extra declaration and compares the ObjectNameError message, or an empty
 * string, with the row's expected refusal. The World's Parser declares its own general --help/-h
 * option, so rows can clash with it too. The last test shows that a clash test on a
 * GlobalCommandMap built without any Parser fails with the parser's not-initialized error.
 */
#include "option/GlobalCommandMap.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/OptionGroup.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace quelm::option {
namespace {

/// A program's declarations: two command groups with commands and options,
/// a command option group, a general option and a general option group.
struct World {
    // Built first, because the declarations below reach the registries through it, and the general
    // registries' clash tests ask Parser::instance(), which throws while no Parser exists. As the
    // first member it is also destroyed last.
    Parser parser;
    CommandGroup show{CommandGroupProperty(&parser.globalCommands(), "Show commands")};
    Command list{CommandProperty(&show, "list", "l")};
    TypedOption<bool> listServices{TypedProperty<bool>(&list, "services", "s")};
    OptionGroup listing{OptionGroupProperty(&list, "Listing")};
    TypedOption<bool> format{TypedProperty<bool>(&listing, "format", "F")};
    CommandGroup config{
        std::move(CommandGroupProperty(&parser.globalCommands(), "Configure commands").canBeSpecifiedTogether(true))};
    Command set{CommandProperty(&config, "set", "a")};
    TypedOption<bool> setServices{TypedProperty<bool>(&set, "services", "s")};
    TypedOption<bool> custom{TypedProperty<bool>(&set, "custom", "C")};
    // General options sit both in the general registry (verbose) and in its Logging group (quiet),
    // so rows can check clashes with each kind.
    TypedOption<bool> verbose{TypedProperty<bool>(&parser.globalOptions(), "verbose", "v")};
    OptionGroup logging{OptionGroupProperty(&parser.globalOptions(), "Logging")};
    TypedOption<bool> quiet{TypedProperty<bool>(&logging, "quiet", "q")};

    /// Keeps what a case declares alive until the case ends.
    std::vector<std::shared_ptr<void>> added;

    template <class T, class Property>
    void add(Property&& property) {
        // A shared_ptr<void> made from make_shared<T> still destroys a T. If T's constructor
        // refuses the declaration, nothing is pushed and the error reaches the test.
        added.push_back(std::make_shared<T>(std::forward<Property>(property)));
    }
    // An empty letter gives the option no short name, which the letterless rows rely on.
    void option(detail::OptionMap* owner, const char* name, const char* letter = "") {
        add<TypedOption<bool>>(TypedProperty<bool>(owner, name, letter));
    }
    void command(detail::CommandMap* owner, const char* name, const char* letter = "") {
        add<Command>(CommandProperty(owner, name, letter));
    }
};

struct ClashRow {
    const char* name;
    std::function<void(World&)> declare;
    std::string refusal; ///< empty: accepted
};

// Lets gtest print a row by its name.
std::ostream& operator<<(std::ostream& out, const ClashRow& row) { return out << row.name; }

class Clash : public ::testing::TestWithParam<ClashRow> {};

TEST_P(Clash, RefusesWhatTheNewObjectSees) {
    World world;
    std::string refusal;
    try {
        // Only ObjectNameError is caught, so any other exception fails the case. When a row adds
        // two objects, a refusal of the second one is the message compared.
        GetParam().declare(world);
    } catch (const ObjectNameError& e) {
        refusal = e.what();
    }
    EXPECT_EQ(GetParam().refusal, refusal);
}

// Example: refused("command '--set'", "command '--set'") gives "Can't add the command '--set',
// because it intersects with the command '--set'.", naming the new object first and the existing
// one second.
std::string refused(const std::string& added, const std::string& existing) {
    return "Can't add the " + added + ", because it intersects with the " + existing + ".";
}

// The rows map the scope of each test. A command meets other commands and general options, grouped
// or not, but not other commands' options (services/s is accepted in show). An option meets
// commands, general options and its own command's options and groups, by name or letter. A caption
// clashes across command groups and option groups, except a command group with a command's option
// group.
INSTANTIATE_TEST_SUITE_P(
    Declarations, Clash,
    ::testing::Values(
        ClashRow{"command_letter_of_general_option", [](World& w) { w.command(&w.show, "hide", "h"); },
                 refused("command '--hide'", "option '--help'")},
        ClashRow{"command_name_in_another_group", [](World& w) { w.command(&w.show, "set"); },
                 refused("command '--set'", "command '--set'")},
        ClashRow{"command_directly_in_the_parser", [](World& w) { w.command(&w.parser.globalCommands(), "list"); },
                 refused("command '--list'", "command '--list'")},
        ClashRow{"command_takes_name_and_letter_of_command_option",
                 [](World& w) { w.command(&w.show, "services", "s"); }, ""},
        ClashRow{"command_named_like_general_option_in_group", [](World& w) { w.command(&w.show, "quiet"); },
                 refused("command '--quiet'", "option '--quiet'")},
        ClashRow{"options_of_different_commands_share_names", [](World& w) { w.option(&w.set, "format", "F"); }, ""},
        ClashRow{"option_named_like_command", [](World& w) { w.option(&w.set, "list"); },
                 refused("option '--list'", "command '--list'")},
        ClashRow{"option_named_like_general_option", [](World& w) { w.option(&w.set, "help"); },
                 refused("option '--help'", "option '--help'")},
        ClashRow{"option_named_like_one_in_own_group", [](World& w) { w.option(&w.list, "other", "F"); },
                 refused("option '--other'", "option '--format'")},
        ClashRow{"general_option_named_like_command_option",
                 [](World& w) { w.option(&w.parser.globalOptions(), "custom"); },
                 refused("option '--custom'", "option '--custom'")},
        ClashRow{"general_option_named_like_command", [](World& w) { w.option(&w.parser.globalOptions(), "set"); },
                 refused("option '--set'", "command '--set'")},
        ClashRow{"general_option_letter_of_command_option", [](World& w) { w.option(&w.logging, "loud", "C"); },
                 refused("option '--loud'", "option '--custom'")},
        ClashRow{"letterless_options_never_clash_by_letter",
                 [](World& w) {
                     // Both have no letter and are accepted, so an absent letter is never
                     // compared.
                     w.option(&w.set, "one");
                     w.option(&w.set, "two");
                 },
                 ""},
        ClashRow{"letter_only_options_never_clash_by_empty_name",
                 [](World& w) {
                     // Both have an empty long name and are accepted, so an empty name is never
                     // compared.
                     w.option(&w.set, "", "y");
                     w.option(&w.set, "", "z");
                 },
                 ""},
        ClashRow{"command_group_like_general_option_group",
                 [](World& w) { w.add<CommandGroup>(CommandGroupProperty(&w.parser.globalCommands(), "Logging")); },
                 refused("command group 'Logging'", "option group 'Logging'")},
        ClashRow{"command_group_like_command_option_group",
                 [](World& w) { w.add<CommandGroup>(CommandGroupProperty(&w.parser.globalCommands(), "Listing")); },
                 ""},
        ClashRow{
            "command_group_twice",
            [](World& w) { w.add<CommandGroup>(CommandGroupProperty(&w.parser.globalCommands(), "Show commands")); },
            refused("command group 'Show commands'", "command group 'Show commands'")},
        ClashRow{"general_option_group_like_command_group",
                 [](World& w) { w.add<OptionGroup>(OptionGroupProperty(&w.parser.globalOptions(), "Show commands")); },
                 refused("option group 'Show commands'", "command group 'Show commands'")},
        ClashRow{"general_option_group_like_command_option_group",
                 [](World& w) { w.add<OptionGroup>(OptionGroupProperty(&w.parser.globalOptions(), "Listing")); },
                 refused("option group 'Listing'", "option group 'Listing'")},
        ClashRow{"command_option_group_like_command_group",
                 [](World& w) { w.add<OptionGroup>(OptionGroupProperty(&w.set, "Configure commands")); },
                 refused("option group 'Configure commands'", "command group 'Configure commands'")},
        ClashRow{"command_option_group_twice",
                 [](World& w) { w.add<OptionGroup>(OptionGroupProperty(&w.list, "Listing")); },
                 refused("option group 'Listing'", "option group 'Listing'")}));

// No Parser is alive here, because each World's parser clears the instance when destroyed. The
// expected message is the one Parser::instance() throws.
TEST(GlobalCommandMap, CrossingWithoutParserIsMisuse) {
    GlobalCommandMap commands;
    try {
        commands.commandIntersection("name", 0);
        // Reached only when the call returns normally.
        ADD_FAILURE() << "no error";
    } catch (const WrongUsageError& e) {
        EXPECT_STREQ("Option parser isn't initialized.", e.what());
    }
}

} // namespace
} // namespace quelm::option
