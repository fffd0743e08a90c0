/*
 * Checks the single-instance rule. instance() throws before a manager exists and after it is gone,
 * and a second construction is refused without disturbing the first one's level or console.
 */
#include "log/GlobalManager.hpp"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/LogError.hpp"

using namespace quelm::log;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(GlobalManager, InstanceNeedsOneToExist) {
    const auto none = ThrowsMessage<LogError>(StrEq("Log manager isn't initialized."));
    EXPECT_THAT([] { GlobalManager::instance(); }, none);
    {
        GlobalManager manager;
        EXPECT_EQ(&GlobalManager::instance(), &manager);
    }
    EXPECT_THAT([] { GlobalManager::instance(); }, none);
}

TEST(GlobalManager, SecondOneIsRefusedAndTheFirstStays) {
    auto first = std::make_unique<GlobalManager>();
    first->setLevel(ERROR);
    EXPECT_THAT([] { GlobalManager second; }, ThrowsMessage<LogError>(StrEq("Log manager is already initialized.")));
    EXPECT_EQ(&GlobalManager::instance(), first.get());
    EXPECT_EQ(GlobalManager::instance().level(), ERROR);
    EXPECT_TRUE(GlobalManager::instance().consolePtr()->isActive());

    first.reset();
    // Once the first manager is destroyed its slot is free again, so a new one constructs without
    // throwing.
    EXPECT_NO_THROW(GlobalManager());
}
