/*
 * Exercises Manager against real devices. ClogCapture captures console output from std::clog, the
 * file device writes into a temporary directory, and the syslog device is only registered.
 */
#include "log/Manager.hpp"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/LogError.hpp"
#include "log/Logger.hpp"
#include "log/testing/ClogCapture.hpp"
#include "tests/support/TempDir.hpp"

using namespace quelm::log;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// A syslog device is registered in these tests but never sent a record, so
// the host's system logger is never reached.
constexpr int kUser = 8;

class ManagerTest : public ::testing::Test {
protected:
    std::string path() const { return dir_.path("log").string(); }

    quelm::test::ClogCapture clog_;
    quelm::test::TempDir dir_;
};

} // namespace

TEST_F(ManagerTest, ConsolePrintsOnlyOnceInitialised) {
    Manager manager;
    EXPECT_FALSE(manager.hasConsole());
    manager.setLevel(ERROR);
    BOOST_LOG_SEV(logger(), FATAL) << "early";
    // The console exists but is not enabled yet, so even a FATAL record prints nothing.
    EXPECT_EQ(clog_.take(), "");

    manager.initConsole();
    EXPECT_TRUE(manager.hasConsole());
    EXPECT_EQ(manager.console().level(), ERROR);
    for (SeverityLevel level : {TRACE, DEBUG, INFO, WARNING, ERROR, FATAL}) BOOST_LOG_SEV(logger(), level) << "m";
    // With the level at ERROR only the two highest levels pass, each prefixed by its severity
    // name.
    EXPECT_EQ(clog_.take(), "ERROR: m\nFATAL: m\n");
}

TEST_F(ManagerTest, MissingDeviceIsReportedByName) {
    const Manager manager;
    EXPECT_THAT([&] { manager.console(); }, ThrowsMessage<LogError>(StrEq("console device is not initialized!")));
    EXPECT_THAT([&] { manager.file(); }, ThrowsMessage<LogError>(StrEq("file device is not initialized!")));
    EXPECT_THAT([&] { manager.syslog(); }, ThrowsMessage<LogError>(StrEq("syslog device is not initialized!")));
    EXPECT_NE(manager.consolePtr(), nullptr);
    EXPECT_EQ(manager.filePtr(), nullptr);
    EXPECT_EQ(manager.syslogPtr(), nullptr);
}

TEST_F(ManagerTest, NewDevicesTakeTheManagersSettings) {
    Manager manager;
    manager.setLevel(INFO).setHeaderRecord(true).setHeaderTime(true);
    manager.initFile(path()).initSyslog(kUser);

    EXPECT_EQ(manager.file().fileName(), path());
    EXPECT_EQ(manager.file().level(), INFO);
    EXPECT_TRUE(manager.file().hasHeaderRecord());
    // Severity was never set here but is on in the copied settings; the syslog device drops it,
    // since its filterHeader passes only record, process, thread and scope.
    EXPECT_TRUE(manager.file().info().headers[SEVERITY]);
    EXPECT_TRUE(manager.file().isActive());

    EXPECT_EQ(manager.syslog().facility(), kUser);
    EXPECT_EQ(manager.syslog().level(), INFO);
    EXPECT_TRUE(manager.syslog().hasHeaderRecord());
    // Time is dropped by the syslog device's header filter although the manager enabled it.
    EXPECT_FALSE(manager.syslog().hasHeaderTime());
    EXPECT_FALSE(manager.syslog().info().headers[SEVERITY]);
    EXPECT_TRUE(manager.syslog().isActive());

    manager.setHeaderProcess(true).setHeaderRecord(false);
    for (const DeviceInfo* info : {&manager.consolePtr()->info(), &manager.file().info(), &manager.syslog().info()}) {
        EXPECT_TRUE(info->headers[PROCESS]);
        EXPECT_FALSE(info->headers[RECORD]);
    }
}

TEST_F(ManagerTest, LevelOffUnregistersAllButTheForcedConsole) {
    Manager manager;
    manager.setLevel(ERROR);
    manager.initConsole().initFile(path()).initSyslog(kUser);
    ASSERT_TRUE(manager.file().isActive());
    ASSERT_TRUE(manager.syslog().isActive());

    // UNKNOWN as a level unregisters the file and syslog sinks; the console stays active because
    // only a forced device keeps its sink at UNKNOWN.
    manager.setLevel(UNKNOWN);
    EXPECT_FALSE(manager.file().isActive());
    EXPECT_FALSE(manager.syslog().isActive());
    EXPECT_TRUE(manager.console().isActive());
    EXPECT_TRUE(manager.isActive());
}

TEST_F(ManagerTest, PassesOnOnlyItsOwnChanges) {
    Manager manager;
    manager.setLevel(ERROR).initFile(path());
    manager.file().setLevel(DEBUG);
    // Setting the level the manager already has changes nothing, so the file keeps its own DEBUG,
    // while a real change overwrites it.
    manager.setLevel(ERROR);
    EXPECT_EQ(manager.file().level(), DEBUG);
    manager.setLevel(WARNING);
    EXPECT_EQ(manager.file().level(), WARNING);
}

TEST_F(ManagerTest, ChangingItsOwnRegistrationIsAMisuse) {
    Manager manager;
    const auto misuse = ThrowsMessage<LogError>(StrEq("wrong usage of log manager!"));
    // These reach Manager::update, which always throws because the manager has no sink of its own.
    EXPECT_THAT([&] { manager.setForced(true); }, misuse);
    DeviceInfo other;
    other.level = INFO;
    EXPECT_THAT([&] { manager.setInfo(other); }, misuse);
    Manager fresh;
    // A default DeviceInfo equals a fresh manager's settings, so update is not reached.
    EXPECT_NO_THROW(fresh.setInfo(DeviceInfo())) << "nothing changes, so nothing is applied";
}

TEST_F(ManagerTest, ReplacedAndRemovedDevicesStopWriting) {
    Manager manager;
    manager.setLevel(INFO).initFile(path());
    BOOST_LOG_SEV(logger(), INFO) << "one";
    // The replacement device writes to the same path, and the expected text shows that the second
    // line follows the first.
    manager.initFile(path()); // the old device closes its file
    BOOST_LOG_SEV(logger(), INFO) << "two";
    manager.deinitFile();
    EXPECT_FALSE(manager.hasFile());
    BOOST_LOG_SEV(logger(), INFO) << "three";
    // The record "three" is lost because no device remains with a sink at INFO; the console was
    // never enabled.
    EXPECT_EQ(dir_.read("log"), "INFO: one\nINFO: two\n");

    manager.initSyslog(kUser).deinitSyslog();
    EXPECT_FALSE(manager.hasSyslog());
    manager.initConsole().deinitConsole();
    EXPECT_FALSE(manager.hasConsole());
}

TEST_F(ManagerTest, DestroyedManagerLeavesNothingInTheCore) {
    {
        Manager manager;
        manager.setLevel(TRACE).initConsole().initFile(path());
    }
    BOOST_LOG_SEV(logger(), FATAL) << "gone";
    // Destroying the manager removed both sinks, so the record goes nowhere and the file stays
    // empty.
    EXPECT_EQ(clog_.take(), "");
    EXPECT_EQ(dir_.read("log"), "");
}
