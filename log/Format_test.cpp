/*
 * Checks line formatting end to end by writing records through a real file device in a temporary
 * directory and reading back the file. A parameterized table matches the line for each set of
 * header flags against a regular expression, with this process's and thread's ids filled in.
 * Further tests fix both elapsed-time forms, the UNKNOWN shown for records without severity, wide
 * messages and per-thread ids.
 */
#include "log/Format.hpp"

#include <unistd.h>

#include <regex>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/sources/logger.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <gtest/gtest.h>

#include "log/Attributes.hpp"
#include "log/File.hpp"
#include "log/Logger.hpp"
#include "tests/support/TempDir.hpp"

using namespace quelm::log;
namespace pt = boost::posix_time;

namespace {

const std::string kStamp = R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}\])";
// Hours take two or more digits, since %O does not wrap at 24.
const std::string kElapsed = R"(\[[0-9]{2,}:[0-9]{2}:[0-9]{2}\.[0-9]{6}\])";
const std::string kSeconds = R"(\[[0-9]+\.[0-9]{6}\])";

DeviceInfo withHeaders(std::vector<Header> flags) {
    DeviceInfo info;
    // TRACE lets every severity through, so the emitted record always reaches the file.
    info.level = TRACE;
    // The defaults have SEVERITY on, so all flags are cleared first and the list becomes the exact
    // set turned on.
    info.headers.fill(false);
    for (Header h : flags) info.headers[h] = true;
    return info;
}

/// Writes records through a file device with the given settings and returns
/// what reached the file.
class LineFormat : public ::testing::Test {
protected:
    template <class Emit>
    std::string write(const DeviceInfo& info, Emit emit) {
        {
            // Building and destroying the device inside the block takes the sink out of the core
            // and closes the file before it is read.
            File file(dir_.path("log").string());
            file.setInfo(info);
            emit();
        }
        return dir_.read("log");
    }

    static std::string pidTid() { return "[" + std::to_string(getpid()) + ":" + std::to_string(gettid()) + "]"; }

    quelm::test::TempDir dir_;
};

void logError() { BOOST_LOG_SEV(logger(), ERROR) << "x"; }

struct FieldCase {
    const char* name;
    std::vector<Header> flags;
    std::string pattern; ///< "{pid}" and "{tid}" stand for this process and thread
};

class LineFields : public LineFormat, public ::testing::WithParamInterface<FieldCase> {};

std::string expand(std::string pattern) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{pid}", std::to_string(getpid())},
                                     {"{tid}", std::to_string(gettid())}}) {
        // Searching again from the start is enough because the inserted ids contain no braces.
        for (auto at = pattern.find(key); at != std::string::npos; at = pattern.find(key))
            pattern.replace(at, key.size(), value);
    }
    return pattern;
}

} // namespace

TEST_P(LineFields, HeaderFieldsStandInTableOrder) {
    const std::string line = write(withHeaders(GetParam().flags), logError);
    EXPECT_TRUE(std::regex_match(line, std::regex(expand(GetParam().pattern))))
        << "line: " << line << "pattern: " << expand(GetParam().pattern);
}

// Scope, line and function show bare brackets because these records carry none of those
// attributes; each instance is named after its case, e.g.
// Flags/LineFields.HeaderFieldsStandInTableOrder/Usual.
INSTANTIATE_TEST_SUITE_P(
    Flags, LineFields,
    ::testing::Values(
        FieldCase{"None", {}, "x\n"}, FieldCase{"Default", {SEVERITY}, "ERROR: x\n"},
        FieldCase{"Record", {RECORD}, "[0-9]+: x\n"}, FieldCase{"Time", {TIME}, kStamp + ": x\n"},
        FieldCase{"TimeDuration", {TIME_DURATION}, kElapsed + ": x\n"},
        FieldCase{"SecondDuration", {SECOND_DURATION}, kSeconds + ": x\n"},
        FieldCase{"Process", {PROCESS}, R"(\[{pid}\]: x\n)"}, FieldCase{"Thread", {THREAD}, R"(\[{tid}\]: x\n)"},
        FieldCase{"ProcessAndThread", {THREAD, PROCESS}, R"(\[{pid}:{tid}\]: x\n)"},
        FieldCase{"Scope", {SCOPE}, R"(\[\]: x\n)"}, FieldCase{"Line", {LINE}, R"(\[\]: x\n)"},
        FieldCase{"Function", {FUNCTION}, R"(\[\]: x\n)"},
        FieldCase{"LineAndFunction", {FUNCTION, LINE}, R"(\[:\]: x\n)"},
        FieldCase{"SeverityComesLast", {SEVERITY, SCOPE, RECORD}, R"([0-9]+ \[\] ERROR: x\n)"},
        FieldCase{
            "Usual", {RECORD, TIME, PROCESS, THREAD, SEVERITY}, "[0-9]+ " + kStamp + R"( \[{pid}:{tid}\] ERROR: x\n)"},
        FieldCase{"All",
                  {SEVERITY, RECORD, TIME, TIME_DURATION, SECOND_DURATION, PROCESS, THREAD, SCOPE, LINE, FUNCTION},
                  "[0-9]+ " + kStamp + " " + kElapsed + " " + kSeconds + R"( \[{pid}:{tid}\] \[\] \[:\] ERROR: x\n)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineFormat, ElapsedTimeIsShownInBothForms) {
    const struct {
        pt::time_duration elapsed;
        const char* shown;
    } table[] = {
        {pt::millisec(2500), "[00:00:02.500000] [2.500000]: x\n"},
        {pt::microseconds(61000042), "[00:01:01.000042] [61.000042]: x\n"},
        {pt::hours(25) + pt::minutes(3) + pt::seconds(4), "[25:03:04.000000] [90184.000000]: x\n"},
        {pt::time_duration(), "[00:00:00.000000] [0.000000]: x\n"},
    };
    // Each row's attribute feeds both fields, e.g. 2500 ms shows as [00:00:02.500000] and
    // [2.500000].
    for (const auto& row : table) {
        // A source attribute shadows the global timer of the same name.
        boost::log::sources::severity_logger<SeverityLevel> source;
        source.add_attribute(attribute::kTimeDuration,
                             boost::log::attributes::constant<pt::time_duration>(row.elapsed));
        EXPECT_EQ(write(withHeaders({TIME_DURATION, SECOND_DURATION}), [&] { BOOST_LOG_SEV(source, INFO) << "x"; }),
                  row.shown);
        // The device appends, so removing the file gives each row a fresh one.
        std::filesystem::remove(dir_.path("log"));
    }
}

TEST_F(LineFormat, RecordWithoutSeverityShowsUnknown) {
    boost::log::sources::logger plain;
    // A plain logger attaches no Severity attribute, so the factory's UNKNOWN fallback shows.
    EXPECT_EQ(write(withHeaders({SEVERITY}), [&] { BOOST_LOG(plain) << "x"; }), "UNKNOWN: x\n");
}

TEST_F(LineFormat, WideMessageIsNarrowed) {
    boost::log::sources::wseverity_logger<SeverityLevel> wide;
    EXPECT_EQ(write(withHeaders({SEVERITY}), [&] { BOOST_LOG_SEV(wide, FATAL) << L"w"; }), "FATAL: w\n");
}

TEST_F(LineFormat, EachThreadShowsItsOwnId) {
    pid_t other = 0;
    const std::string lines = write(withHeaders({THREAD}), [&] {
        logError();
        std::thread([&] {
            // The id is read inside the worker, so it is the id that the worker's line must show.
            other = gettid();
            logError();
        }).join();
        logError();
    });
    const std::string mine = "[" + std::to_string(gettid()) + "]: x\n";
    // Lines follow emit order because the sink is synchronous and the worker is joined before the
    // last record.
    EXPECT_EQ(lines, mine + "[" + std::to_string(other) + "]: x\n" + mine);
}
