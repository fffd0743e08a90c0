#include "log/Syslog.hpp"

#include <regex>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sandbox/Sandbox.hpp"

using namespace quelm::log;
using ::testing::ElementsAre;

TEST(Syslog, KeepsOnlyTheHeadersTheSystemLoggerLacks) {
    Syslog syslog(8);
    EXPECT_EQ(syslog.facility(), 8);
    EXPECT_FALSE(syslog.isActive());
    DeviceInfo all;
    all.headers.fill(true);
    syslog.setInfo(all);
    for (std::size_t i = 0; i < kHeaderCount; ++i)
        EXPECT_EQ(syslog.info().headers[i], i == RECORD || i == PROCESS || i == THREAD || i == SCOPE) << "flag " << i;
    syslog.setHeader(SEVERITY, true).setHeaderTime(true);
    EXPECT_FALSE(syslog.info().headers[SEVERITY]);
    EXPECT_FALSE(syslog.hasHeaderTime());
    EXPECT_FALSE(syslog.isActive());
}

TEST(Syslog, SendsEachRecordWithItsPriority) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // A private /dev, so that the driver's listener never meets the host's.
    box.setup("mount -t tmpfs -o mode=0755 quelm-dev /dev\n");
    const auto run = box.run("exec '" QUELM_BINARY_DIR "/log/syslog_driver' 128\n");
    ASSERT_EQ(run.status, 0) << run.err;

    std::istringstream out(run.out);
    std::string ids;
    std::getline(out, ids);
    std::istringstream idStream(ids);
    std::string pid, tid;
    idStream >> pid >> tid;
    // "<priority>" + the system logger's stamp and tag + ": " + our line
    const std::regex datagram(R"(<([0-9]+)>[^:]+ [0-9:]+ [^ :]+: (.*))");
    std::vector<std::string> received;
    for (std::string line; std::getline(out, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, datagram)) << line;
        received.push_back(m[1].str() + " " + m[2].str());
    }
    // Facility local0 (128) plus the level the severity maps to; no level
    // name in the text. The record refused before any level was set still
    // took a number.
    EXPECT_THAT(received, ElementsAre("135 TRACE", "134 DEBUG", "133 INFO", "132 WARNING", "131 ERROR", "130 FATAL",
                                      "134 no severity", "132 9 [" + pid + ":" + tid + "] []: headers"));
}
