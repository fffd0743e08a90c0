/*
 * Checks the logger's global record counter. It starts at one in a fresh process, every device
 * shares it, and it also advances for records a device filters out. Records that no sink accepts
 * never have their streamed arguments evaluated.
 */
#include "log/Logger.hpp"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "log/File.hpp"
#include "tests/support/TempDir.hpp"

using namespace quelm::log;

namespace {

DeviceInfo recordNumbers() {
    DeviceInfo info;
    info.level = TRACE;
    info.headers.fill(false);
    info.headers[RECORD] = true;
    return info;
}

} // namespace

TEST(LoggerDeathTest, FirstRecordOfTheProcessIsNumberOne) {
    // The threadsafe style re-executes the test binary, so the child has no logger yet and its
    // counter begins at one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            quelm::test::TempDir dir;
            {
                File file(dir.path("log").string());
                file.setInfo(recordNumbers());
                BOOST_LOG_SEV(logger(), INFO) << "first";
                BOOST_LOG_SEV(logger(), INFO) << "second";
            }
            std::exit(dir.read("log") == "1: first\n2: second\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Logger, RecordsAreNumberedAcrossDevicesAndLevels) {
    quelm::test::TempDir dir;
    {
        File all(dir.path("all").string());
        all.setInfo(recordNumbers());
        File errors(dir.path("errors").string());
        DeviceInfo info = recordNumbers();
        info.level = ERROR;
        errors.setInfo(info);
        BOOST_LOG_SEV(logger(), ERROR) << "a";
        BOOST_LOG_SEV(logger(), INFO) << "b";
        BOOST_LOG_SEV(logger(), ERROR) << "c";
    }
    const std::string all = dir.read("all");
    // stoul reads the number that leads the first line, since the counter's start depends on the
    // records of earlier tests in the same process.
    const unsigned first = std::stoul(all);
    EXPECT_EQ(all, std::to_string(first) + ": a\n" + std::to_string(first + 1) + ": b\n" + std::to_string(first + 2) +
                       ": c\n");
    // The stricter device sees the same numbers, with a gap.
    EXPECT_EQ(dir.read("errors"), std::to_string(first) + ": a\n" + std::to_string(first + 2) + ": c\n");
}

TEST(Logger, RecordsNoSinkTakesAreNeverFormatted) {
    int formatted = 0;
    const auto costly = [&] { return ++formatted; };
    // No device sink is registered here and the silent sink rejects everything, so the streamed
    // expression is skipped.
    BOOST_LOG_SEV(logger(), FATAL) << costly();
    EXPECT_EQ(formatted, 0);
}
