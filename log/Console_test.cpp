/*
 * Checks what the console lets reach std::clog, captured per test: a new console is registered but
 * silent, a level asked for while disabled waits for enable(), disable leaves the level in force
 * until the next change, header changes show on the next line, and a destroyed console leaves the
 * core.
 */
#include "log/Console.hpp"

#include <gtest/gtest.h>

#include "log/Logger.hpp"
#include "log/testing/ClogCapture.hpp"

using namespace quelm::log;

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    std::string printed() { return clog_.take(); }

    static void logAll() {
        // Logs one record per level from TRACE to FATAL, so the output shows which levels pass; at
        // INFO four lines appear.
        for (SeverityLevel level : {TRACE, DEBUG, INFO, WARNING, ERROR, FATAL}) BOOST_LOG_SEV(logger(), level) << "m";
    }

private:
    quelm::test::ClogCapture clog_;
};

} // namespace

TEST_F(ConsoleTest, NewConsoleIsRegisteredButPassesNothing) {
    Console console;
    EXPECT_TRUE(console.isActive());
    EXPECT_FALSE(console.isEnabled());
    logAll();
    EXPECT_EQ(printed(), "");
}

TEST_F(ConsoleTest, LevelAskedBeforeEnableAppliesOnEnable) {
    Console console;
    console.setLevel(INFO);
    // filterLevel keeps INFO for later but answers UNKNOWN while the console is off.
    EXPECT_EQ(console.level(), UNKNOWN);
    logAll();
    EXPECT_EQ(printed(), "");

    console.enable();
    EXPECT_EQ(console.level(), INFO);
    logAll();
    EXPECT_EQ(printed(), "INFO: m\nWARNING: m\nERROR: m\nFATAL: m\n");
}

TEST_F(ConsoleTest, AMessageEndingInALineBreakIsFollowedByAnEmptyLine) {
    Console console;
    console.enable().setLevel(INFO);
    BOOST_LOG_SEV(logger(), INFO) << "ends\n";
    EXPECT_EQ(printed(), "INFO: ends\n\n");
}

TEST_F(ConsoleTest, DisableKeepsTheLevelUntilTheNextChange) {
    Console console;
    console.enable().setLevel(WARNING).disable();
    EXPECT_FALSE(console.isEnabled());
    BOOST_LOG_SEV(logger(), WARNING) << "still";
    // The WARNING saved by disable is still in force, so this line passes.
    EXPECT_EQ(printed(), "WARNING: still\n");

    console.setLevel(DEBUG);
    EXPECT_EQ(console.level(), UNKNOWN);
    logAll();
    EXPECT_EQ(printed(), "");

    console.enable();
    EXPECT_EQ(console.level(), DEBUG);
    BOOST_LOG_SEV(logger(), DEBUG) << "back";
    EXPECT_EQ(printed(), "DEBUG: back\n");
}

TEST_F(ConsoleTest, HeaderChangeShowsInTheNextLine) {
    Console console;
    console.enable().setLevel(ERROR);
    console.setHeader(SEVERITY, false);
    BOOST_LOG_SEV(logger(), ERROR) << "bare";
    EXPECT_EQ(printed(), "bare\n");
}

TEST_F(ConsoleTest, DestroyedConsoleLeavesTheCore) {
    {
        Console console;
        console.enable().setLevel(TRACE);
    }
    logAll();
    EXPECT_EQ(printed(), "");
}
