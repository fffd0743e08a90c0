/*
 * Checks the wording of the three option errors on lists of zero to three options, among them a
 * letter-only option and a nameless one.
 */
#include "option/VectorFormatter.hpp"

#include "option/Command.hpp"
#include "option/CommandGroup.hpp"
#include "option/Errors.hpp"
#include "option/NontypedProperty.hpp"
#include "option/Parser.hpp"
#include "option/TypedOption.hpp"

#include <gtest/gtest.h>

namespace quelm::option {
namespace {

struct Options : ::testing::Test {
    Parser parser;
    CommandGroup group{CommandGroupProperty(&parser.globalCommands(), "Commands")};
    Command command{CommandProperty(&group, "cmd", "")};
    TypedOption<bool> a{TypedProperty<bool>(&command, "a")};
    TypedOption<bool> b{TypedProperty<bool>(&command, "b")};
    TypedOption<bool> c{TypedProperty<bool>(&command, "c")};
    TypedOption<bool> x{TypedProperty<bool>(&command, "", "x")};
    // Has a settings record but no names, so its switch name is the placeholder.
    TypedOption<bool> nameless{std::move(NontypedProperty(&command).description("no names"))};
};

TEST_F(Options, ListsAreQuotedAndJoined) {
    const struct {
        OptionList options;
        std::string text;
    } cases[] = {
        {{}, "The options  should be specified together."},
        {{a}, "The options '--a' should be specified together."},
        {{a, b}, "The options '--a' and '--b' should be specified together."},
        {{a, b, c}, "The options '--a', '--b' and '--c' should be specified together."},
        {{x, nameless},
         "The options '-x' and '--??"
         "?' should be specified together."},
    };
    for (const auto& row : cases) {
        try {
            throwOptionRequirement(row.options);
            ADD_FAILURE() << "returned";
        } catch (const OptionRequirementError& e) {
            EXPECT_EQ(row.text, e.what());
        }
    }
}

TEST_F(Options, ConflictAndDependence) {
    try {
        throwOptionConflict({a, b});
    } catch (const OptionConflictError& e) {
        EXPECT_STREQ("The options '--a' and '--b' cannot be specified together.", e.what());
    }
    try {
        throwOptionDependence({a}, {b, c});
    } catch (const OptionDependenceError& e) {
        // The template is fixed, so the verb stays singular even with two dependent options.
        EXPECT_STREQ("The option '--b' and '--c' requires the option '--a' to be specified.", e.what());
    }
}

} // namespace
} // namespace quelm::option
