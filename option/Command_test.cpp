/*
 * Tests commands against a fixture: a parser with two groups, one of which lets its commands be
 * named together, plus a command registered directly with the global commands. The tests cover
 * combination rules, group captions, consent to external arguments, the validator together with
 * onValidate, execute, misuse after the owner is destroyed, and letter-only or nameless commands.
 */
#include "option/Command.hpp"

#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/Parser.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quelm::option {
namespace {

using Arguments = std::vector<std::string>;

/// Counts how often the parser's hook for its own check is asked.
class CheckedCommand : public Command {
public:
    using Command::Command;
    bool onValidate(const Arguments&) const override {
        ++asked;
        return answer;
    }
    // mutable because validate is const and calls onValidate on a const object.
    mutable int asked = 0;
    bool answer = true;
};

struct Commands : ::testing::Test {
    Parser parser;
    // The setter hands the property back by reference, so std::move is needed to reach the group's
    // rvalue constructor.
    CommandGroup together{
        std::move(CommandGroupProperty(&parser.globalCommands(), "Together").canBeSpecifiedTogether(true))};
    CheckedCommand set{CommandProperty(&together, "set", "a")};
    Command dh{CommandProperty(&together, "strong-dh", "D")};
    CommandGroup apart{CommandGroupProperty(&parser.globalCommands(), "Apart")};
    Command list{CommandProperty(&apart, "list", "l")};
    Command other{CommandProperty(&apart, "other", "o")};
    // An empty letter string gives no short switch.
    Command top{CommandProperty(&parser.globalCommands(), "top", "")};
};

TEST_F(Commands, CombinationFollowsTheGroupFlag) {
    EXPECT_TRUE(set.canBeCombinedWith(dh));
    EXPECT_FALSE(set.canBeCombinedWith(list));
    EXPECT_FALSE(list.canBeCombinedWith(other));
    // Refused because its registry, the global commands, disallows combination, so even a command
    // paired with itself fails.
    EXPECT_FALSE(top.canBeCombinedWith(top));
    // Flipping the flag after construction takes effect at once, since canBeCombinedWith reads it
    // on each call.
    apart.canBeSpecifiedTogether(true);
    EXPECT_TRUE(list.canBeCombinedWith(other));
}

TEST_F(Commands, GroupCaptionTellsWhetherCommandsCombine) {
    EXPECT_EQ("Together (can be specified together)", together.getDescriptionCaption());
    EXPECT_EQ("Apart", apart.getDescriptionCaption());
    CommandGroup unnamed{CommandGroupProperty(&parser.globalCommands(), "")};
    // An unnamed group is not registered, so a lookup by the empty caption finds nothing.
    EXPECT_EQ(nullptr, parser.globalCommands().findGroup(""));
}

TEST_F(Commands, ExternalArgumentsNeedConsent) {
    try {
        list.validate({"word"});
        ADD_FAILURE() << "accepted";
    } catch (const UnknownArgumentError& e) {
        EXPECT_STREQ("The command '--list' doesn't accept additional arguments.", e.what());
    }
    list.acceptsExternalArguments(true);
    EXPECT_TRUE(list.validate({"word"}));
}

TEST_F(Commands, ValidatorAndOwnCheckAreBothAsked) {
    set.validator([](const Command&, const Arguments&) { return false; });
    EXPECT_FALSE(set.validate({}));
    // onValidate was asked once even though the validator had already refused.
    EXPECT_EQ(1, set.asked);
    set.validator(nullptr);
    set.answer = false;
    EXPECT_FALSE(set.validate({}));
    set.answer = true;
    EXPECT_TRUE(set.validate({}));
}

TEST_F(Commands, ExecuteNeedsAnExecutor) {
    try {
        list.execute({});
        ADD_FAILURE() << "executed";
    } catch (const WrongUsageError& e) {
        EXPECT_STREQ("The command '--list' doesn't have an execute action.", e.what());
    }
    list.executor([](const Command&, const Arguments&) { return false; });
    // Returns true although the executor would return false, since execute never calls it.
    EXPECT_TRUE(list.execute({}));
}

TEST_F(Commands, DetachedCommandIsMisused) {
    auto group = std::make_unique<CommandGroup>(CommandGroupProperty(&parser.globalCommands(), "Gone"));
    Command orphan{CommandProperty(group.get(), "orphan", "")};
    // Destroying the group leaves orphan without an owner, so each call guarded by the owner check
    // throws.
    group.reset();
    try {
        orphan.commandStorage();
        ADD_FAILURE() << "usable";
    } catch (const WrongUsageError& e) {
        EXPECT_STREQ("Misuse of the command '--orphan'.", e.what());
    }
    EXPECT_THROW(orphan.validate({}), WrongUsageError);
    EXPECT_THROW(orphan.canBeCombinedWith(set), WrongUsageError);
}

TEST_F(Commands, LetterOnlyCommand) {
    Command letter{CommandProperty(&apart, "", "x")};
    EXPECT_EQ("-x", detail::commandSwitchName(letter));
    // A letter-only command's Boost name is a comma followed by the letter.
    EXPECT_EQ(",x", letter.findNameStorage()->boostName);
    EXPECT_EQ(&letter, parser.globalCommands().findCommand('x'));
    Command nameless{CommandProperty(&apart, "", "")};
    // The literal is split so that the three question marks do not form a trigraph.
    EXPECT_EQ("command '--??"
              "?'",
              detail::commandDisplayName(nameless));
}

} // namespace
} // namespace quelm::option
