/*
 * Tests the custom-settings listing at three levels: showCustomService alone, with a fixed
 * Protocol and a captured log; the command table, which checks that nothing lands in the journal;
 * and a sandboxed server run with settings files, which checks stdout, stderr and that no
 * configuration is written and nothing is reloaded.
 */
#include "gavrel/ShowCustomCommand.hpp"

#include <sstream>

#include <gmock/gmock.h>

#include "gavrel/testing/CommandTableTest.hpp"
#include "gavrel/testing/ServerTest.hpp"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Strings = std::vector<std::string>;

namespace {

// One case: the service name, whether a Protocol is passed, the expected stream text and the
// expected captured log lines.
struct Line {
    const char* name;
    std::string service;
    bool custom;
    std::string out;
    Strings logs;
};

// Prints only the case name, so gtest shows it in failure messages instead of raw struct bytes.
void PrintTo(const Line& l, std::ostream* out) { *out << l.name; }

class ShowCustomLines : public ::testing::TestWithParam<Line> {};

TEST_P(ShowCustomLines, NameTheServiceAndLogItsListsAtInfo) {
    const Line& l = GetParam();
    const Protocol custom{{"TLSv1.1", "TLSv1.2"}, {"HIGH", "!aNULL"}};
    quelm::test::LogCapture log;
    std::ostringstream out;
    showCustomService(out, l.service, l.custom ? &custom : nullptr);
    EXPECT_EQ(out.str(), l.out);
    EXPECT_THAT(log.lines(), ElementsAreArray(l.logs));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShowCustomLines,
    ::testing::Values(
        // The cipher record ends in a line feed of its own: an empty line follows it.
        Line{"Custom",
             "nginx",
             true,
             "nginx             : custom\n",
             {"INFO: protocols   : TLSv1.1 TLSv1.2", "INFO: ciphers     : HIGH:!aNULL", ""}},
        Line{"Default", "postfix", false, "postfix           : default\n", {}},
        Line{"LongNameIsNotCut", "a-name-longer-than-the-field", false, "a-name-longer-than-the-field: default\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

using ShowCustomTable = quelm::test::CommandTableTest;

TEST_F(ShowCustomTable, ListsTheServicesAndChangesNothing) {
    // run returns the error text, so an empty result means the colon-separated -s list parsed and
    // the command ran.
    EXPECT_EQ(run({"-l", "-s", "t-beta:t-alpha"}), "");
    EXPECT_EQ(output, "t-alpha           : default\nt-beta            : default\n");
    // An empty journal shows the listing recorded no changes.
    EXPECT_THAT(journal, IsEmpty());
}

class ShowCustomServer : public quelm::test::ServerTest {};

TEST_F(ShowCustomServer, ListsCustomAndDefaultServicesWithoutTouchingThem) {
    nginx();
    file("/var/lib/quelm/ssl_nginx.conf", "protocols TLSv1.2\nciphers HIGH:!aNULL\n");
    // Incomplete settings count as none.
    file("/var/lib/quelm/ssl_korrin.conf", "protocols TLSv1.2\n");
    // Both spellings are run; the bare -l run also lists kostrel, which the explicit -s list
    // leaves out.
    for (const char* args : {"-l", "--show-custom -s nginx korrin"}) {
        const quelm::test::SandboxRun r = run(std::string("gavrel ") + args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_EQ(r.out, std::string(args) == "-l"
                             ? "korrin            : default\nkostrel           : default\nnginx             : custom\n"
                             : "korrin            : default\nnginx             : custom\n")
            << args;
        EXPECT_EQ(r.err, "") << args;
    }
    // Neither service's ssl.conf is written, whether it is custom or default.
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
    EXPECT_FALSE(exists("/etc/korrin/conf.d/ssl.conf"));
    // Only the installed queries: no panel values, no reload.
    EXPECT_THAT(box.calls(), Not(testing::Contains(HasSubstr("hestorn"))));
    EXPECT_THAT(box.calls(), Not(testing::Contains(HasSubstr("reload"))));
}

TEST_F(ShowCustomServer, VerboseRunsShowTheCustomLists) {
    nginx();
    file("/var/lib/quelm/ssl_nginx.conf", "protocols TLSv1.1 TLSv1.2\nciphers HIGH:!aNULL\n");
    const quelm::test::SandboxRun r = run("gavrel -l -s nginx korrin --verbose=info");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "korrin            : default\nnginx             : custom\n");
    // The INFO lists reach stderr only under --verbose=info, and only for nginx, the one service
    // with a settings file.
    EXPECT_EQ(r.err, "INFO: protocols   : TLSv1.1 TLSv1.2\nINFO: ciphers     : HIGH:!aNULL\n\n");
}

} // namespace
