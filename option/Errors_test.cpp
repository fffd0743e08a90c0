/*
 * Checks the error hierarchy by throwing each class and seeing which handler catches it first. The
 * message must pass through unchanged.
 */
#include "option/Errors.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quelm::option {
namespace {

/// Which handler catches an error: 'o' ObjectError, 'c' CommandError, 'b'
/// only the library's base class.
template <class E>
char caughtBy() {
    try {
        throw E("text");
    } catch (const ObjectError& e) {
        EXPECT_STREQ("text", e.what());
        return 'o';
    } catch (const CommandError& e) {
        EXPECT_STREQ("text", e.what());
        return 'c';
    } catch (const boost::program_options::error& e) {
        EXPECT_STREQ("text", e.what());
        return 'b';
    }
}

TEST(Errors, FamiliesAreCaughtByTheirBases) {
    EXPECT_EQ('o', caughtBy<WrongUsageError>());
    EXPECT_EQ('o', caughtBy<ObjectNameError>());
    EXPECT_EQ('o', caughtBy<ObjectNotFoundError>());
    EXPECT_EQ('c', caughtBy<CommandMultipleError>());
    EXPECT_EQ('c', caughtBy<CommandConflictError>());
    EXPECT_EQ('c', caughtBy<UnknownCommandError>());
    EXPECT_EQ('c', caughtBy<NoCommandError>());
    // Errors outside the two families are caught only by the library's base.
    EXPECT_EQ('b', caughtBy<InvalidTypeError>());
    EXPECT_EQ('b', caughtBy<UnknownArgumentError>());
    EXPECT_EQ('b', caughtBy<OptionConflictError>());
    EXPECT_EQ('b', caughtBy<OptionRequirementError>());
    EXPECT_EQ('b', caughtBy<OptionDependenceError>());
}

} // namespace
} // namespace quelm::option
