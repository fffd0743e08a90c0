/*
 * Tests the command registry with groups: finding and getting commands and groups, the messages
 * for misses and refused names, which commands a description lists and when it is rebuilt, and how
 * owner links behave when a registry is destroyed or moved before its objects. Names compares
 * descriptions by their long names in listed order.
 */
#include "option/detail/CommandGroupMap.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/NontypedProperty.hpp"
#include "option/OptionGroup.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quelm::option {
namespace {

using Names = std::vector<std::string>;

/// The long names a description lists, in order.
Names listed(const detail::DescriptionMapStorage::DescriptionPtr& description) {
    Names names;
    for (const auto& option : description->options()) names.push_back(option->long_name());
    return names;
}

// The global registry holds top directly and two groups: First with set (letter a) and q, and
// Second with list (letter l), a hidden secret and a disabled off.
struct Registry : ::testing::Test {
    Parser parser;
    GlobalCommandMap& commands = parser.globalCommands();
    Command top{CommandProperty(&commands, "top", "")};
    CommandGroup first{CommandGroupProperty(&commands, "First")};
    Command set{CommandProperty(&first, "set", "a")};
    Command q{CommandProperty(&first, "q", "")};
    CommandGroup second{CommandGroupProperty(&commands, "Second")};
    Command list{CommandProperty(&second, "list", "l")};
    Command secret{std::move(CommandProperty(&second, "secret", "").hidden(true))};
    Command off{std::move(CommandProperty(&second, "off", "").disabled(true))};
};

TEST_F(Registry, FindsByLetterNameOrBoth) {
    const struct {
        std::function<const Command*()> find;
        const Command* expected;
    } cases[] = {
        {[&] { return commands.findCommand('a'); }, &set},
        {[&] { return commands.findCommand("a"); }, &set},
        {[&] { return commands.findCommand("set"); }, &set},
        {[&] { return commands.findCommand("Set"); }, nullptr},
        {[&] { return commands.findCommand("list"); }, &list},
        {[&] { return commands.findCommand("q"); }, nullptr},
        {[&] { return commands.findCommand("q", 0); }, &q},
        {[&] { return commands.findCommand("set", 0); }, nullptr},
        {[&] { return commands.findCommand("set", 'a'); }, &set},
        {[&] { return commands.findCommand(char(0)); }, &top},
        {[&] { return first.findCommand("list"); }, nullptr},
    };
    // Worked cases: "a" finds set as a letter would, yet "q" alone finds nothing while ("q", 0)
    // finds q. Letter 0 finds top because own commands come before the groups, and a group sees
    // only its own commands, so first misses list.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].expected, cases[i].find()) << "case " << i;
}

TEST_F(Registry, GetFormsNameWhatIsMissing) {
    TypedOption<bool> option{TypedProperty<bool>(&set, "opt")};
    OptionGroup group{OptionGroupProperty(&set, "Group")};
    const struct {
        std::function<void()> get;
        const char* message;
    } cases[] = {
        {[&] { commands.getCommand("nope"); }, "The command 'nope' not found."},
        {[&] { commands.getCommand('Z'); }, "The command 'Z' not found."},
        {[&] { commands.getCommand("set", 'Z'); }, "The command 'Z' not found."},
        {[&] { commands.getGroup("Nope"); }, "The command group 'Nope not found."},
        {[&] { commands.getGroupContaining("x"); }, "The command group 'x not found."},
        {[&] { set.getOption("x"); }, "The option 'x' not found."},
        {[&] { group.getOption("x"); }, "The option 'x not found."},
        {[&] { set.getGroup("G"); }, "The option group 'G' not found."},
    };
    for (const auto& c : cases) {
        try {
            c.get();
            ADD_FAILURE() << "found: " << c.message;
        } catch (const ObjectNotFoundError& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
    // Caption search matches substrings: "eco" lies inside Second, and "" returns the first group
    // listed.
    EXPECT_EQ(&second, &commands.getGroupContaining("eco"));
    EXPECT_EQ(&first, commands.findGroupContaining(""));
}

TEST_F(Registry, RefusesObjectsWithoutNames) {
    TypedOption<bool> withRecord{std::move(NontypedProperty(&set).description("no names"))};
    TypedOption<bool> withoutRecord{NontypedProperty(&set)};
    CommandGroup unnamed{CommandGroupProperty(&commands, "")};
    const struct {
        std::function<void()> add;
        const char* message;
    } cases[] = {
        {[&] { set.add(withRecord); }, "Can't add the option '--??"
                                       "?'."},
        {[&] { set.add(withoutRecord); }, "Can't add the unnamed option."},
        {[&] { commands.add(unnamed); }, "Can't add the unnamed command group."},
        {[&] { first.add(set); }, "Can't add the command '--set', because it intersects with the command '--set'."},
    };
    // The last case adds set to the group that already holds it, so it clashes with itself.
    for (const auto& c : cases) {
        try {
            c.add();
            ADD_FAILURE() << "added: " << c.message;
        } catch (const ObjectNameError& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
    // None of the refused options was registered under an empty name.
    EXPECT_EQ(nullptr, set.findOption("", 0));
}

TEST_F(Registry, NormalDescriptionLeavesOutHiddenAndDisabled) {
    // Hidden commands show only in the full description, and disabled ones show in neither.
    EXPECT_EQ((Names{"top", "set", "q", "list"}), listed(commands.getDescription(80, false)));
    EXPECT_EQ((Names{"top", "set", "q", "list", "secret"}), listed(commands.getDescription(80, true)));
    // Hiding Second drops list from the normal view, while the full view still shows it.
    second.hidden(true);
    EXPECT_EQ((Names{"top", "set", "q"}), listed(commands.getDescription(80, false)));
    EXPECT_EQ((Names{"top", "set", "q", "list", "secret"}), listed(commands.getDescription(80, true)));
    // Disabling First drops set and q even from the full view.
    first.disabled(true);
    EXPECT_EQ((Names{"top", "list", "secret"}), listed(commands.getDescription(80, true)));
}

TEST_F(Registry, CachedDescriptionHoldsUntilAChange) {
    const auto cached = commands.getDescription(60, false);
    // A different width still returns the cached object.
    EXPECT_EQ(cached, commands.getDescription(120, false));
    set.description("Same text");
    const auto rebuilt = commands.getDescription(80, false);
    EXPECT_NE(cached, rebuilt);
    // Setting the same text again is not a change, so the rebuilt description is kept.
    set.description("Same text");
    EXPECT_EQ(rebuilt, commands.getDescription(80, false));
    EXPECT_TRUE(first.hasDescription(false));
}

TEST_F(Registry, FirstGroupBecomesTheSectionWithoutDuplicates) {
    // With top disabled the global registry has no own commands to show; the test expects First's
    // commands once, and First no longer holding a description of its own.
    top.disabled(true);
    EXPECT_EQ((Names{"set", "q", "list"}), listed(commands.getDescription(80, false)));
    EXPECT_FALSE(first.hasDescription(false));
    // After a change, each command is still listed once.
    list.description("changed");
    EXPECT_EQ((Names{"set", "q", "list"}), listed(commands.getDescription(80, false)));
}

TEST_F(Registry, RemovingKeepsTheOrder) {
    {
        Command middle{CommandProperty(&first, "middle", "")};
        Command last{CommandProperty(&first, "last", "")};
        EXPECT_EQ((Names{"top", "set", "q", "middle", "last", "list"}), listed(commands.getDescription(80, false)));
        // The remaining commands keep their order.
        first.remove(middle);
        EXPECT_EQ((Names{"top", "set", "q", "last", "list"}), listed(commands.getDescription(80, false)));
        // Not listed any more: its destructor leaves the registry and its cache alone.
    }
    // Only set and q remain in First once middle and last are destroyed.
    EXPECT_EQ((Names{"set", "q"}), listed(first.getDescription(80, false)));
}

TEST(RegistryLifetime, RegistryDestroyedBeforeItsObjects) {
    auto parser = std::make_unique<Parser>();
    auto group = std::make_unique<CommandGroup>(CommandGroupProperty(&parser->globalCommands(), "Group"));
    auto command = std::make_unique<Command>(CommandProperty(group.get(), "cmd", "c"));
    auto option = std::make_unique<TypedOption<bool>>(TypedProperty<bool>(command.get(), "opt", "o"));
    // Each registry destroyed first leaves its objects with a null owner, down the chain from
    // group to command to option.
    parser.reset();
    EXPECT_EQ(nullptr, group->owner());
    group.reset();
    EXPECT_EQ(nullptr, command->owner());
    command.reset();
    EXPECT_EQ(nullptr, option->owner());
    // An ownerless option refuses a change that would need its registry.
    EXPECT_THROW(option->description("x"), WrongUsageError);
}

TEST(RegistryLifetime, MovedGroupOwnsItsOptions) {
    Parser parser;
    std::optional<OptionGroup> group{OptionGroupProperty(&parser.globalOptions(), "Group")};
    TypedOption<bool> option{TypedProperty<bool>(&*group, "opt", "o")};
    OptionGroup moved{std::move(*group)};
    group.reset();
    // The move re-pointed the option at the new group, and the global registry finds both the
    // option and the group through it.
    EXPECT_EQ(static_cast<detail::OptionMap*>(&moved), option.owner());
    EXPECT_EQ(&option, parser.globalOptions().findOption("opt"));
    EXPECT_EQ(&moved, parser.globalOptions().findGroup("Group"));
    // The description change resets caches through the moved group.
    option.description("rebuilt through the new group");
}

} // namespace
} // namespace quelm::option
