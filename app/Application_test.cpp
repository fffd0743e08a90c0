/*
 * Tests the application together with a Frame whose parser the tests inspect. The cases cover the
 * verbosity table of parseVerbosity, how run() turns each failure family into an exit code with
 * one ERROR record, how exit codes stop later passes, how --verbose sets the global level for each
 * pass, and the single-instance lifetime. Frame::run drives the application through the given
 * arguments, and frame.action is what the tests have each pass do. The tests count one action call
 * per --go pass, with passes separated by --.
 */
#include "app/Application.hpp"

#include "app/testing/Frame.hpp"
#include "log/LogError.hpp"
#include "log/Logger.hpp"
#include "log/testing/ClogCapture.hpp"
#include "option/Errors.hpp"
#include "process/ExitCodeError.hpp"
#include "process/ServiceError.hpp"

#include <functional>
#include <iostream>
#include <sstream>
#include <system_error>

#include <boost/process/exception.hpp>
#include <boost/program_options/errors.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quelm;
using quelm::test::Frame;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Strings = std::vector<std::string>;

namespace {

// One case: the values and base given, whether they are accepted, and the level expected.
struct VerbosityRow {
    Strings values;
    log::SeverityLevel base;
    bool ok;
    log::SeverityLevel level;
};

class ParseVerbosity : public ::testing::TestWithParam<VerbosityRow> {};

TEST_P(ParseVerbosity, GivesTheLevel) {
    const VerbosityRow& row = GetParam();
    const auto parsed = Application::parseVerbosity(row.values, row.base);
    EXPECT_EQ(parsed.first, row.ok);
    EXPECT_EQ(parsed.second, row.level);
}

// {"1"} with base TRACE gives ERROR, which shows that numbers ignore the base. {"v"} with base
// INFO gives DEBUG, one step below the base. {"info_"} is refused by name.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseVerbosity,
    ::testing::Values(
        VerbosityRow{{}, log::DEBUG, true, log::DEBUG}, VerbosityRow{{""}, log::WARNING, true, log::WARNING},
        VerbosityRow{{"a", "b"}, log::INFO, false, log::UNKNOWN}, VerbosityRow{{"0"}, log::INFO, true, log::UNKNOWN},
        VerbosityRow{{"00"}, log::INFO, false, log::UNKNOWN}, VerbosityRow{{"01"}, log::INFO, false, log::UNKNOWN},
        VerbosityRow{{"1"}, log::TRACE, true, log::ERROR}, VerbosityRow{{"2"}, log::TRACE, true, log::WARNING},
        VerbosityRow{{"4"}, log::TRACE, true, log::DEBUG}, VerbosityRow{{"6"}, log::INFO, true, log::TRACE},
        VerbosityRow{{"99999999999999999999999"}, log::INFO, true, log::TRACE},
        VerbosityRow{{"-1"}, log::INFO, false, log::UNKNOWN}, VerbosityRow{{"v"}, log::INFO, true, log::DEBUG},
        VerbosityRow{{"V"}, log::WARNING, true, log::INFO}, VerbosityRow{{"vvv"}, log::WARNING, true, log::TRACE},
        VerbosityRow{{"dEbUg"}, log::INFO, true, log::DEBUG}, VerbosityRow{{"info_"}, log::INFO, false, log::UNKNOWN},
        VerbosityRow{{"unknown"}, log::INFO, false, log::UNKNOWN},
        VerbosityRow{{"x"}, log::INFO, false, log::UNKNOWN}));

/// A frame with the application on it, as the program sets it up, and what
/// reaches the console.
class Run : public ::testing::Test {
protected:
    // A default of ERROR and a base of DEBUG make -v land on DEBUG and leave only ERROR records on
    // the console. The closing TRACE record therefore stays hidden unless a test lowers the level.
    Run() { app.setLogLevel(log::ERROR).setVerboseBase(log::DEBUG); }

    int run(const Strings& args) { return Frame::run(app, args); }

    // The capture and the frame are declared before app, so they exist when the application is
    // built and are still there when it is destroyed, because members are destroyed in reverse
    // order.
    quelm::test::ClogCapture clog;
    Frame frame;
    Application app{"demo"};
};

struct ErrorRow {
    const char* name;
    std::function<void()> raise;
    int exitCode;
    std::string record;
};

std::ostream& operator<<(std::ostream& out, const ErrorRow& row) { return out << row.name; }

class RunErrors : public Run, public ::testing::WithParamInterface<ErrorRow> {};

// Only an ERROR line is expected, because the fixture's ERROR level hides the closing TRACE
// record.
TEST_P(RunErrors, EndTheRunWithTheirExitCodeAndOneRecord) {
    const ErrorRow& row = GetParam();
    frame.action = row.raise;
    EXPECT_EQ(run({}), row.exitCode);
    EXPECT_EQ(clog.take(), "ERROR: " + row.record + "\n");
}

// Built once so that the thrown process_error and the expected text use the same error code. The
// expected text is the what() of an equal error rather than a literal.
const std::error_code kNoSuchFile = std::make_error_code(std::errc::no_such_file_or_directory);

// Each family's code: 2 for the command line, with the help hint; 3 for launch and service errors;
// 4 for the log; the error's own code for program status and application errors. Other standard
// exceptions give 1, and a thrown int gives 1 with "Unknown error."
INSTANTIATE_TEST_SUITE_P(
    Families, RunErrors,
    ::testing::Values(
        ErrorRow{"command_line", [] { throw option::UnknownArgumentError("Unrecognised arguments: x."); }, 2,
                 "Unrecognised arguments: x.\nRun demo --help to view help."},
        ErrorRow{"launch", [] { throw boost::process::process_error(kNoSuchFile, "failed on execve('p', ...)"); }, 3,
                 boost::process::process_error(kNoSuchFile, "failed on execve('p', ...)").what()},
        ErrorRow{"service", [] { throw process::ServiceError("Service 'nginx' is not installed."); }, 3,
                 "Service 'nginx' is not installed."},
        ErrorRow{"program_status", [] { throw process::ExitCodeError("openssl failed", 7); }, 7, "openssl failed"},
        ErrorRow{"log", [] { throw log::LogError("file device is not initialized!"); }, 4,
                 "file device is not initialized!"},
        ErrorRow{"application", [] { throw ApplicationError("cannot write", 5); }, 5, "cannot write"},
        ErrorRow{"other_standard", [] { throw std::runtime_error("odd"); }, 1, "odd"},
        ErrorRow{"not_standard", [] { throw 42; }, 1, "Unknown error."}),
    [](const ::testing::TestParamInfo<ErrorRow>& info) { return std::string(info.param.name); });

// A real parse failure, rather than a thrown error, must give the same exit code and hint.
TEST_F(Run, RealCommandLineErrorCarriesTheHelpHint) {
    EXPECT_EQ(run({"--go", "stray"}), 2);
    EXPECT_EQ(clog.take(), "ERROR: Unrecognised arguments: prog stray.\nRun demo --help to view help.\n");
}

// The action sets code 1 and then throws, and run() replaces the code with 2. With TRACE enabled,
// the replacement, the ERROR and the closing record appear in that order.
TEST_F(Run, ChangeOfAFailedExitCodeIsTraced) {
    app.setLogLevel(log::TRACE);
    frame.action = [this] {
        app.setExitCode(1, "first");
        throw boost::program_options::error("late");
    };
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(clog.take(), "TRACE: exit_code 1 is changed to 2. Reason: 'Fail to parse command line.'.\n"
                           "ERROR: late\nRun demo --help to view help.\n"
                           "TRACE: Done application.\n");
}

// Two passes separated by -- each call the action once. A run without failures writes nothing but
// the closing TRACE.
TEST_F(Run, CleanRunOnlySaysDone) {
    app.setLogLevel(log::TRACE);
    int runs = 0;
    frame.action = [&runs] { ++runs; };
    EXPECT_EQ(run({"--go", "--", "--go"}), 0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(clog.take(), "TRACE: Done application.\n");
}

// A code set without throwing stops the second pass through the continue callback. No earlier code
// is replaced and nothing is thrown, so nothing is logged at all.
TEST_F(Run, FailureStopsTheLaterPasses) {
    int runs = 0;
    frame.action = [this, &runs] {
        ++runs;
        app.setExitCode("broken");
    };
    EXPECT_EQ(run({"--go", "--", "--go"}), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clog.take(), "");
}

// Codes set before run() carry into its result, and the later, lower code replaces the earlier
// one.
TEST_F(Run, LastExitCodeWins) {
    app.setExitCode(3, "a");
    app.setExitCode(1, "b");
    EXPECT_EQ(run({}), 1);
}

struct VerboseRow {
    Strings args;
    log::SeverityLevel level;
};

class Verbose : public Run, public ::testing::WithParamInterface<VerboseRow> {};

// The action records the global level seen during the pass, after the verbose notifier has run.
TEST_P(Verbose, SetsTheGlobalLevelForThePass) {
    log::SeverityLevel during = log::UNKNOWN;
    frame.action = [&during] { during = log::GlobalManager::instance().level(); };
    EXPECT_EQ(run(GetParam().args), 0);
    EXPECT_EQ(during, GetParam().level);
}

// With default ERROR and base DEBUG: -v alone gives the base, and -vv, one step below DEBUG, gives
// TRACE. --verbose=3 counts three steps down from FATAL to INFO, 6 stops at TRACE, and 0 switches
// the log off.
INSTANTIATE_TEST_SUITE_P(Switches, Verbose,
                         ::testing::Values(VerboseRow{{}, log::ERROR}, VerboseRow{{"-v"}, log::DEBUG},
                                           VerboseRow{{"-vv"}, log::TRACE}, VerboseRow{{"--verbose=1"}, log::ERROR},
                                           VerboseRow{{"--verbose=3"}, log::INFO},
                                           VerboseRow{{"--verbose=info"}, log::INFO},
                                           VerboseRow{{"--verbose=6"}, log::TRACE},
                                           VerboseRow{{"--verbose=0"}, log::UNKNOWN}));

// The first pass lowers the level to DEBUG. The second pass, without -v, gets the ERROR default
// again instead of keeping DEBUG.
TEST_F(Run, EachPassStartsAtTheDefaultLevel) {
    std::vector<log::SeverityLevel> levels;
    frame.action = [&levels] { levels.push_back(log::GlobalManager::instance().level()); };
    EXPECT_EQ(run({"-v", "--", "--go"}), 0);
    EXPECT_EQ(levels, (std::vector<log::SeverityLevel>{log::DEBUG, log::ERROR}));
}

// Both tokens reach the notifier together and are refused, and the global level stays at the
// default ERROR.
TEST_F(Run, BadVerbosityIsACommandLineError) {
    EXPECT_EQ(run({"--verbose", "a", "b"}), 2);
    EXPECT_EQ(clog.take(), "ERROR: The argument ('a b') for the option '--verbose' is invalid. Valid values: "
                           "fatal|error|warning|info_|debug|trace|<number>|v...\nRun demo --help to view help.\n");
    EXPECT_EQ(log::GlobalManager::instance().level(), log::ERROR);
}

// cout's buffer is swapped for the string's and put back before the check, so the help output is
// captured and later output goes to the console again.
TEST_F(Run, HelpShowsTheCurrentDefaultLevel) {
    std::ostringstream help;
    std::streambuf* saved = std::cout.rdbuf(help.rdbuf());
    run({"--help"});
    std::cout.rdbuf(saved);
    EXPECT_THAT(help.str(), HasSubstr("-v [ --verbose ]   (=ERROR) Increase verbosity"));
}

// Destroying the application clears the instance and removes both the verbose option and the
// continue callback from the parser. A second application built in the meantime is refused without
// disturbing the first.
TEST(Application, InstanceLivesAsLongAsTheApplication) {
    const auto none = ThrowsMessage<ApplicationError>(StrEq("Application isn't initialized."));
    EXPECT_THAT([] { Application::instance(); }, none);
    Frame frame;
    {
        Application app("demo");
        EXPECT_EQ(&Application::instance(), &app);
        EXPECT_EQ(app.info()->texts[option::ApplicationInfo::Name], "demo");
        EXPECT_NE(frame.parser.globalOptions().findOption("verbose"), nullptr);
        EXPECT_THAT([] { Application second("other"); },
                    ThrowsMessage<ApplicationError>(StrEq("Application is already initialized.")));
        EXPECT_EQ(&Application::instance(), &app);
    }
    EXPECT_THAT([] { Application::instance(); }, none);
    EXPECT_EQ(frame.parser.globalOptions().findOption("verbose"), nullptr);
    EXPECT_FALSE(frame.parser.hasContinueCallback());
}

// The application registers itself as the current ExitCodeSink, so a code set through that
// interface during a pass becomes the result of run.
TEST(Application, TakesTheExitCodesOfTheLayersBelow) {
    const auto none = ThrowsMessage<ApplicationError>(StrEq("Application isn't initialized."));
    EXPECT_THAT([] { ExitCodeSink::current(); }, none);
    Frame frame;
    {
        Application app("demo");
        EXPECT_EQ(&ExitCodeSink::current(), &app);
        EXPECT_THAT([] { Application second("other"); }, ThrowsMessage<ApplicationError>(HasSubstr("already")));
        EXPECT_EQ(&ExitCodeSink::current(), &app);
        frame.action = [] { ExitCodeSink::current().setExitCode(5, "failed below"); };
        EXPECT_EQ(Frame::run(app, {}), 5);
    }
    EXPECT_THAT([] { ExitCodeSink::current(); }, none);
}

// The construction checks come in order: the name first, then the option parser, then the log
// manager. The failure that happens with a parser present must leave no callback or option behind
// in it.
TEST(Application, RefusesToStartWithoutItsNeighbours) {
    EXPECT_THAT([] { Application app(""); },
                ThrowsMessage<ApplicationError>(StrEq("Application name should be specified.")));
    EXPECT_THAT([] { Application app("demo"); },
                ThrowsMessage<option::WrongUsageError>(StrEq("Option parser isn't initialized.")));
    {
        // This parser exists without a Frame, so the log manager is the only thing missing.
        option::Parser parser;
        EXPECT_THAT([] { Application app("demo"); },
                    ThrowsMessage<log::LogError>(StrEq("Log manager isn't initialized.")));
        // Nothing of the failed application stays behind in the parser.
        EXPECT_FALSE(parser.hasContinueCallback());
        EXPECT_EQ(parser.globalOptions().findOption("verbose"), nullptr);
    }
    EXPECT_THAT([] { Application::instance(); },
                ThrowsMessage<ApplicationError>(StrEq("Application isn't initialized.")));
}

// A missing directory is not an error: it is stored as given and yields no commands.
TEST(Application, ExternalCommandsFromAMissingDirectory) {
    Frame frame;
    Application app("demo");
    app.setExternalCommandsDir("/nonexistent/commands");
    EXPECT_EQ(app.externalCommandsDir(), "/nonexistent/commands");
    EXPECT_FALSE(app.hasExternalCommands());
}

} // namespace
