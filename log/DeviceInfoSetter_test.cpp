/*
 * Drives DeviceInfoSetter through a probe that counts each hook's calls and answers a settable
 * active flag. The tests check the defaults, that only an actual change reaches a hook, that each
 * named header setter flips just its own flag, and that setInfo copies level and headers but not
 * forced or active, calling update once.
 */
#include "log/DeviceInfoSetter.hpp"

#include <gtest/gtest.h>

using namespace quelm::log;

namespace {

/// Counts how the base applies changes; answers `answer` as the active flag.
class Probe : public DeviceInfoSetter<Probe> {
public:
    int levels = 0;
    int headers = 0;
    int updates = 0;
    // Returned by update, so tests see the base store exactly what the hook answers as the active
    // flag.
    bool answer = true;

protected:
    bool applyLevel(SeverityLevel level) override {
        ++levels;
        // Calling the base keeps its path from applyLevel to update, so updates counts these calls
        // too.
        return DeviceInfoSetter::applyLevel(level);
    }
    bool applyHeader(Header header, bool on) override {
        ++headers;
        return DeviceInfoSetter::applyHeader(header, on);
    }
    bool update() override {
        ++updates;
        return answer;
    }
};

} // namespace

TEST(DeviceInfoSetter, StartsOffWithOnlyTheSeverityField) {
    Probe p;
    EXPECT_EQ(p.level(), UNKNOWN);
    EXPECT_FALSE(p.isActive());
    EXPECT_FALSE(p.isForced());
    // headers{true} sets only element 0, so this holds because SEVERITY is the first Header.
    for (std::size_t i = 0; i < kHeaderCount; ++i) EXPECT_EQ(p.info().headers[i], i == SEVERITY);
}

TEST(DeviceInfoSetter, OnlyARealChangeIsApplied) {
    Probe p;
    p.setLevel(UNKNOWN).setHeader(SEVERITY, true).setForced(false);
    // Each call matches the stored state (level UNKNOWN, SEVERITY on, not forced), so no hook
    // runs.
    EXPECT_EQ(p.levels + p.headers + p.updates, 0);
    EXPECT_FALSE(p.isActive());

    p.setLevel(INFO);
    EXPECT_EQ(p.level(), INFO);
    EXPECT_EQ(p.levels, 1);
    EXPECT_EQ(p.updates, 1);
    EXPECT_TRUE(p.isActive());
    p.setLevel(INFO);
    EXPECT_EQ(p.levels, 1);

    p.answer = false;
    p.setHeader(SEVERITY, false);
    EXPECT_EQ(p.headers, 1);
    EXPECT_FALSE(p.isActive());

    p.setForced(true).setForced(true);
    EXPECT_TRUE(p.isForced());
    // Only the first setForced(true) is a change; its update joins the ones from setLevel(INFO)
    // and setHeader, making three.
    EXPECT_EQ(p.updates, 3);
}

TEST(DeviceInfoSetter, NamedHeaderSettersReachTheirFlag) {
    using Setter = Probe& (Probe::*)(bool);
    using Getter = bool (Probe::*)() const;
    const struct {
        Header header;
        Setter set;
        Getter get;
    } table[] = {
        {RECORD, &Probe::setHeaderRecord, &Probe::hasHeaderRecord},
        {TIME, &Probe::setHeaderTime, &Probe::hasHeaderTime},
        {TIME_DURATION, &Probe::setHeaderTimeDuration, &Probe::hasHeaderTimeDuration},
        {SECOND_DURATION, &Probe::setHeaderSecondDuration, &Probe::hasHeaderSecondDuration},
        {PROCESS, &Probe::setHeaderProcess, &Probe::hasHeaderProcess},
        {THREAD, &Probe::setHeaderThread, &Probe::hasHeaderThread},
        {SCOPE, &Probe::setHeaderScope, &Probe::hasHeaderScope},
        {LINE, &Probe::setHeaderLine, &Probe::hasHeaderLine},
        {FUNCTION, &Probe::setHeaderFunction, &Probe::hasHeaderFunction},
    };
    for (const auto& row : table) {
        Probe p;
        (p.*row.set)(true);
        EXPECT_TRUE((p.*row.get)()) << row.header;
        for (std::size_t i = 0; i < kHeaderCount; ++i)
            EXPECT_EQ(p.info().headers[i], i == SEVERITY || i == std::size_t(row.header))
                << "setter of " << row.header << " changed flag " << i;
    }
}

TEST(DeviceInfoSetter, SetInfoCopiesLevelAndHeadersAndUpdatesOnce) {
    DeviceInfo other;
    other.forced = true;
    other.active = true;
    other.level = DEBUG;
    other.headers[RECORD] = true;
    other.headers[FUNCTION] = true;

    Probe p;
    p.answer = false;
    EXPECT_FALSE(p.setInfo(other));
    EXPECT_EQ(p.level(), DEBUG);
    EXPECT_TRUE(p.hasHeaderRecord());
    EXPECT_TRUE(p.hasHeaderFunction());
    EXPECT_FALSE(p.isForced());
    EXPECT_EQ(p.updates, 1);
    // setInfo calls update directly, never applyLevel or applyHeader.
    EXPECT_EQ(p.levels + p.headers, 0);

    p.answer = true;
    EXPECT_FALSE(p.setInfo(other)) << "nothing changed, so the old answer stands";
    EXPECT_EQ(p.updates, 1);
}
