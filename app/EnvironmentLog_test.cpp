/*
 * Tests the environment log by setting QUELM_LOG_* variables, building an Application under them,
 * and then silencing the global log with setLogLevel(UNKNOWN). What reaches the captured console
 * therefore comes from the environment log alone. The cases cover how QUELM_LOG_LEVEL is read,
 * when no log is made, each header field, the file's name and mode, files that are refused,
 * independence from --verbose, and syslog output inside a sandbox. The fixture clears every
 * variable before and after each test, so none leaks into the next.
 */
#include "app/Application.hpp"

#include "app/testing/Frame.hpp"
#include "log/Logger.hpp"
#include "log/testing/ClogCapture.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/sandbox/Sandbox.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quelm;
using quelm::test::Frame;
using ::testing::HasSubstr;
using Vars = std::vector<std::pair<std::string, std::string>>;

namespace {

// Every variable the environment log reads. clear() unsets exactly these, so a newly read variable
// has to be listed here too.
const char* const kVariables[] = {
    "QUELM_LOG_APP",
    "QUELM_LOG_TYPE",
    "QUELM_LOG_LEVEL",
    "QUELM_LOG_NAME",
    "QUELM_LOG_HDR_RECORD",
    "QUELM_LOG_HDR_TIME",
    "QUELM_LOG_HDR_TIME_DURATION",
    "QUELM_LOG_HDR_SECOND_DURATION",
    "QUELM_LOG_HDR_PROCESS",
    "QUELM_LOG_HDR_THREAD",
    "QUELM_LOG_HDR_SCOPE",
    "QUELM_LOG_HDR_LINE",
    "QUELM_LOG_HDR_FUNCTION",
};

/// Sets the variables for an application built afterwards; the global log
/// is silenced, so the console shows only what the environment log passes.
class EnvironmentLog : public ::testing::Test {
protected:
    EnvironmentLog() { clear(); }
    ~EnvironmentLog() override { clear(); }

    static void clear() {
        for (const char* name : kVariables) ::unsetenv(name);
    }

    /// Builds the application under these variables.
    Application& start(const Vars& vars) {
        // Existing values are overwritten. The application must be built after this, because the
        // variables are read only while it is constructed.
        for (const auto& var : vars) ::setenv(var.first.c_str(), var.second.c_str(), 1);
        app = std::make_unique<Application>("demo");
        // The global log is silenced after the environment log exists, so only the second log
        // prints.
        app->setLogLevel(log::UNKNOWN);
        return *app;
    }

    /// Logs one record at each level.
    static void logAll() {
        // Logging in ascending order makes the expected console text the tail of this sequence,
        // starting at the lowest level shown.
        for (log::SeverityLevel level : {log::TRACE, log::DEBUG, log::INFO, log::WARNING, log::ERROR, log::FATAL})
            BOOST_LOG_SEV(log::logger(), level) << "m";
    }

    // app is declared last, so it is destroyed first and closes its log before the frame and the
    // capture go.
    quelm::test::ClogCapture clog;
    Frame frame;
    std::unique_ptr<Application> app;
};

struct LevelRow {
    const char* name;
    Vars vars;
    log::SeverityLevel lowest; ///< UNKNOWN: no environment log
};

std::ostream& operator<<(std::ostream& out, const LevelRow& row) { return out << row.name; }

class EnvironmentLevels : public EnvironmentLog, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(EnvironmentLevels, ConsoleShowsFromTheLevelOn) {
    start(GetParam().vars);
    logAll();
    std::string expected;
    // Builds one line per level, from the row's lowest up to FATAL. For example, WARNING gives
    // WARNING, ERROR and FATAL lines.
    for (int level = GetParam().lowest; level <= log::FATAL; ++level)
        expected += log::toString(static_cast<log::SeverityLevel>(level)) + ": m\n";
    EXPECT_EQ(clog.take(), expected);
}

const std::pair<std::string, std::string> kConsole{"QUELM_LOG_TYPE", "<console>"};

LevelRow consoleAt(const char* name, const char* level, log::SeverityLevel lowest) {
    return LevelRow{name, {kConsole, {"QUELM_LOG_LEVEL", level}}, lowest};
}

// An empty level falls back to INFO, and a huge number reaches TRACE without conversion. 0 makes a
// log that shows nothing, while x and 01 are refused. The type needs its brackets, and
// QUELM_LOG_APP must equal demo exactly or be <all>. A file type without QUELM_LOG_NAME gives no
// log.
INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentLevels,
    ::testing::Values(
        consoleAt("name_in_any_case", "dEbug", log::DEBUG), consoleAt("empty", "", log::INFO),
        consoleAt("one_v", "v", log::DEBUG), consoleAt("two_v", "vv", log::TRACE), consoleAt("two", "2", log::WARNING),
        consoleAt("five", "5", log::TRACE), consoleAt("huge_number", "99999999999999999999", log::TRACE),
        consoleAt("off", "0", log::UNKNOWN), consoleAt("refused_word", "x", log::UNKNOWN),
        consoleAt("refused_leading_zero", "01", log::UNKNOWN), LevelRow{"no_level", {kConsole}, log::UNKNOWN},
        LevelRow{"no_type", {{"QUELM_LOG_LEVEL", "debug"}}, log::UNKNOWN},
        LevelRow{"type_without_brackets", {{"QUELM_LOG_TYPE", "console"}, {"QUELM_LOG_LEVEL", "debug"}}, log::UNKNOWN},
        LevelRow{"for_every_app", {kConsole, {"QUELM_LOG_LEVEL", "debug"}, {"QUELM_LOG_APP", "<all>"}}, log::DEBUG},
        LevelRow{"for_this_app", {kConsole, {"QUELM_LOG_LEVEL", "debug"}, {"QUELM_LOG_APP", "demo"}}, log::DEBUG},
        LevelRow{
            "app_differs_in_case", {kConsole, {"QUELM_LOG_LEVEL", "debug"}, {"QUELM_LOG_APP", "Demo"}}, log::UNKNOWN},
        LevelRow{"for_another_app", {kConsole, {"QUELM_LOG_LEVEL", "debug"}, {"QUELM_LOG_APP", "other"}}, log::UNKNOWN},
        LevelRow{"file_without_name", {{"QUELM_LOG_TYPE", "<file>"}, {"QUELM_LOG_LEVEL", "debug"}}, log::UNKNOWN}),
    [](const ::testing::TestParamInfo<LevelRow>& info) { return std::string(info.param.name); });

struct HeaderRow {
    const char* name;
    std::vector<const char*> switches;
    std::string line; ///< regular expression of the line of an INFO record "m"
};

std::ostream& operator<<(std::ostream& out, const HeaderRow& row) { return out << row.name; }

class EnvironmentHeaders : public EnvironmentLog, public ::testing::WithParamInterface<HeaderRow> {};

TEST_P(EnvironmentHeaders, SwitchOnTheirField) {
    Vars vars{kConsole, {"QUELM_LOG_LEVEL", "info"}};
    // Each switch becomes QUELM_LOG_HDR_ followed by its name, with an empty value that still
    // counts as set.
    for (const char* name : GetParam().switches)
        vars.emplace_back(std::string("QUELM_LOG_HDR_") + name, ""); // present, even empty
    start(vars);
    BOOST_LOG_SEV(log::logger(), log::INFO) << "m";
    // The expected patterns carry PID as a placeholder, which is replaced by this process's id
    // before the whole line is matched.
    const std::string pid = std::to_string(::getpid());
    std::string line = clog.take();
    EXPECT_TRUE(std::regex_match(line, std::regex(std::regex_replace(GetParam().line, std::regex("PID"), pid) + "\n")))
        << line;
}

// With both PROCESS and THREAD on, the two fields share one bracket as PID:thread. With every
// switch on, the fields appear in exactly the order this pattern lists.
INSTANTIATE_TEST_SUITE_P(
    Switches, EnvironmentHeaders,
    ::testing::Values(HeaderRow{"none", {}, "INFO: m"}, HeaderRow{"record", {"RECORD"}, "[0-9]+ INFO: m"},
                      HeaderRow{"time", {"TIME"}, R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+\] INFO: m)"},
                      HeaderRow{"time_duration", {"TIME_DURATION"}, R"(\[[0-9]+:[0-9]{2}:[0-9]{2}\.[0-9]+\] INFO: m)"},
                      HeaderRow{"second_duration", {"SECOND_DURATION"}, R"(\[[0-9]+\.[0-9]{6}\] INFO: m)"},
                      HeaderRow{"process", {"PROCESS"}, R"(\[PID\] INFO: m)"},
                      HeaderRow{"thread", {"THREAD"}, R"(\[[0-9]+\] INFO: m)"},
                      HeaderRow{"process_and_thread", {"PROCESS", "THREAD"}, R"(\[PID:[0-9]+\] INFO: m)"},
                      // Records of the plain logging macro carry no scope, line or function.
                      HeaderRow{"scope", {"SCOPE"}, R"(\[\] INFO: m)"}, HeaderRow{"line", {"LINE"}, R"(\[\] INFO: m)"},
                      HeaderRow{"function", {"FUNCTION"}, R"(\[\] INFO: m)"},
                      HeaderRow{"line_and_function", {"LINE", "FUNCTION"}, R"(\[:\] INFO: m)"},
                      HeaderRow{"all",
                                {"RECORD", "TIME", "TIME_DURATION", "SECOND_DURATION", "PROCESS", "THREAD", "SCOPE",
                                 "LINE", "FUNCTION"},
                                R"([0-9]+ \[[-0-9 :.]+\] \[[0-9:.]+\] \[[0-9.]+\] \[PID:[0-9]+\] \[\] \[:\] INFO: m)"}),
    [](const ::testing::TestParamInfo<HeaderRow>& info) { return std::string(info.param.name); });

// Both {pid} placeholders and {app} are filled in. The file is created with mode 0600, only
// WARNING and above reach it, and the console stays empty.
TEST_F(EnvironmentLog, FileNameTakesAppNameAndProcessId) {
    quelm::test::TempDir dir;
    start({{"QUELM_LOG_TYPE", "<file>"},
           {"QUELM_LOG_LEVEL", "warning"},
           {"QUELM_LOG_NAME", dir.path("{pid}-{app}-{pid}.log").string()}});
    logAll();
    app.reset(); // the file is complete once its log is gone
    const std::string pid = std::to_string(::getpid());
    const std::string name = pid + "-demo-" + pid + ".log";
    EXPECT_EQ(dir.read(name), "WARNING: m\nERROR: m\nFATAL: m\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(clog.take(), "");
}

// A level of 0 is accepted, so the file is still created, but nothing is written to it.
TEST_F(EnvironmentLog, FileSwitchedOffStaysEmpty) {
    quelm::test::TempDir dir;
    start({{"QUELM_LOG_TYPE", "<file>"}, {"QUELM_LOG_LEVEL", "0"}, {"QUELM_LOG_NAME", dir.path("off.log").string()}});
    logAll();
    EXPECT_TRUE(std::filesystem::exists(dir.path("off.log")));
    EXPECT_EQ(dir.read("off.log"), "");
}

// The name is a symlink to a file that does not exist yet. The log is not opened through the link,
// so the target is never created.
TEST_F(EnvironmentLog, FileThatCannotBeOpenedGivesNoLog) {
    quelm::test::TempDir dir;
    std::filesystem::create_symlink(dir.path("target.log"), dir.path("link.log"));
    start({{"QUELM_LOG_TYPE", "<file>"},
           {"QUELM_LOG_LEVEL", "trace"},
           {"QUELM_LOG_NAME", dir.path("link.log").string()}});
    logAll();
    EXPECT_FALSE(std::filesystem::exists(dir.path("target.log")));
}

/// Root appends to the file, or creates it: not where another user made it
/// first, nor through their link to one of root's directories. One WARNING,
/// which the console shows at that point of start-up, says why.
TEST_F(EnvironmentLog, FileOnAWayOthersControlIsNotOpened) {
    // Handing files to uid 1000 with lchown requires running as root.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
    quelm::test::TempDir dir;
    const std::filesystem::path user = dir.path("user"), root = dir.path("root");
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(user);
    std::ofstream(user / "made-first.log") << "theirs\n";
    std::filesystem::create_directory_symlink(root, user / "link");
    for (const char* name : {"", "/made-first.log", "/link"})
        ASSERT_EQ(::lchown((user.string() + name).c_str(), 1000, 1000), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"made-first.log", "'" + user.string() + "' on its way is not owned by root"},
        {"link/gavrel.log", "a link on its way is not followed, as '" + user.string() + "' is not owned by root"}};
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        const std::string path = (user / name).string();
        start({{"QUELM_LOG_TYPE", "<file>"}, {"QUELM_LOG_LEVEL", "trace"}, {"QUELM_LOG_NAME", path}});
        logAll();
        // The application must be gone before the next start(), which would otherwise be refused
        // as already initialized.
        app.reset();
        EXPECT_EQ(clog.take(), "WARNING: The log file '" + path + "' of QUELM_LOG_NAME is not opened: " + why + ".\n");
    }
    // The file the other user made keeps its content, and no file appears in root's directory
    // through the link.
    EXPECT_EQ(dir.read("user/made-first.log"), "theirs\n");
    EXPECT_FALSE(std::filesystem::exists(root / "gavrel.log"));
}

// The environment console stays at INFO whatever the global level is. Under --verbose=0 the global
// log is silent, yet both records appear, once each.
TEST_F(EnvironmentLog, CommandLineLevelLeavesItAlone) {
    Application& application = start({kConsole, {"QUELM_LOG_LEVEL", "info"}});
    application.setLogLevel(log::ERROR);
    frame.action = [] {
        BOOST_LOG_SEV(log::logger(), log::INFO) << "info";
        BOOST_LOG_SEV(log::logger(), log::ERROR) << "error";
    };
    EXPECT_EQ(Frame::run(application, {"--verbose=0"}), 0);
    EXPECT_EQ(clog.take(), "INFO: info\nERROR: error\n");
    EXPECT_EQ(Frame::run(application, {}), 0);
    // Both consoles pass an error.
    EXPECT_EQ(clog.take(), "INFO: info\nERROR: error\nERROR: error\n");
}

// Runs the application driver in a sandbox with its own /dev. Because --verbose=0 keeps the global
// log silent, standard error must stay empty, while the syslog device set to TRACE produces the
// records checked in standard output.
TEST(EnvironmentSyslog, SendsToTheUserFacilityWithoutTime) {
    REQUIRE_SANDBOX();
    test::Sandbox box;
    // A private /dev, so that the driver's listener never meets the host's.
    box.setup("mount -t tmpfs -o mode=0755 quelm-dev /dev\n");
    const auto run =
        box.run("export APP_DRIVER_SYSLOG=1 QUELM_LOG_TYPE='<syslog>' QUELM_LOG_LEVEL=trace QUELM_LOG_HDR_TIME=\n"
                "exec '" QUELM_APP_DRIVER "' --verbose=0 --set\n");
    // The missing default commands directory leaves the status at 0 and shows up only as a record,
    // which the next check expects.
    ASSERT_EQ(run.status, 0) << run.err;
    // User facility (8) plus the debug priority (7) of TRACE; the system
    // logger stamps the time, the line keeps none.
    EXPECT_THAT(run.out, HasSubstr(": directory '/usr/local/qlm/admin/sbin/pennick doesn't exist.\n"));
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex(R"(\n<15>[A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} [^ :]+: Done application\.\n)")))
        << run.out;
    EXPECT_EQ(run.err, "");
}

} // namespace
