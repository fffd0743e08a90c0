/*
 * Checks the name table in both directions and the clamping of lowerLevel, including values
 * outside the enum's range.
 */
#include "log/SeverityLevel.hpp"

#include <gtest/gtest.h>

using namespace quelm::log;

TEST(SeverityLevel, NamesRoundTripForEveryLevel) {
    const struct {
        SeverityLevel level;
        const char* name;
    } table[] = {{TRACE, "TRACE"},     {DEBUG, "DEBUG"}, {INFO, "INFO"},
                 {WARNING, "WARNING"}, {ERROR, "ERROR"}, {FATAL, "FATAL"}};
    for (const auto& row : table) {
        EXPECT_EQ(toString(row.level), row.name);
        EXPECT_EQ(toLevel(row.name), row.level) << row.name;
    }
}

TEST(SeverityLevel, ValuesOutsideTheScaleAreUnknown) {
    // 6 is UNKNOWN itself, which has no table entry, and -1 becomes a large unsigned index.
    for (int value : {6, 7, -1, 1000}) EXPECT_EQ(toString(static_cast<SeverityLevel>(value)), "UNKNOWN") << value;
}

TEST(SeverityLevel, OnlyExactUpperCaseNamesAreLevels) {
    // "UNKNOWN" is not a table name, so it maps to UNKNOWN only through the fallback.
    for (const char* name : {"error", "Error", "ERROR ", " ERROR", "", "UNKNOWN", "WARN"})
        EXPECT_EQ(toLevel(name), UNKNOWN) << '"' << name << '"';
}

// The rows cover zero steps, exact and excess lowering, UNKNOWN and negative input, and a step
// count above int's maximum.
TEST(SeverityLevel, LowerLevelStopsAtTrace) {
    const struct {
        unsigned steps;
        SeverityLevel level;
        SeverityLevel expected;
    } table[] = {
        {0, ERROR, ERROR},
        {2, ERROR, INFO},
        {3, ERROR, DEBUG},
        {4, ERROR, TRACE},
        {5, ERROR, TRACE},
        {6, FATAL, TRACE},
        {5, FATAL, TRACE},
        {4, FATAL, DEBUG},
        {1, UNKNOWN, TRACE},
        {0, UNKNOWN, TRACE},
        {0, TRACE, TRACE},
        {1u << 31, FATAL, TRACE},
        {1, static_cast<SeverityLevel>(-1), TRACE},
    };
    for (const auto& row : table)
        EXPECT_EQ(lowerLevel(row.steps, row.level), row.expected)
            << "lowerLevel(" << row.steps << ", " << row.level << ")";
}
