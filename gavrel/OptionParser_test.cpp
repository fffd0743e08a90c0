#include "gavrel/OptionParser.hpp"

#include <gmock/gmock.h>

#include "gavrel/testing/CommandTableTest.hpp"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using Strings = std::vector<std::string>;

namespace {

struct Row {
    const char* name;
    Strings args;
    std::string error;
    Strings journal;
    int exitCode = 0;
    Strings logs = {}; ///< among the records logged
    bool alphaFails = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const char* const kSetAlpha = "t-alpha set TLSv1.2 / HIGH";
const char* const kSetBeta = "t-beta set TLSv1.2 / HIGH";

class OptionParserTable : public quelm::test::CommandTableTest, public ::testing::WithParamInterface<Row> {};

TEST_P(OptionParserTable, RunsTheRoadOfOneRequest) {
    const Row& row = GetParam();
    alpha.fails = row.alphaFails;
    EXPECT_EQ(run(row.args), row.error);
    EXPECT_THAT(journal, ElementsAreArray(row.journal));
    EXPECT_EQ(quelm::test::exitCode(), row.exitCode);
    EXPECT_THAT(log.lines(), IsSupersetOf(row.logs));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OptionParserTable,
    ::testing::Values(
        Row{"ServiceNameInAnyCase",
            {"-s", "T-Alpha", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {kSetAlpha, "t-alpha commit"},
            0,
            {"DEBUG: => t-alpha.", "DEBUG: Restart services."}},
        Row{"BlanksTabsColonsRepeatsAndOrder",
            {"-s", "t-beta\tt-alpha:t-beta ", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {kSetAlpha, kSetBeta, "t-alpha commit", "t-beta commit"}},
        Row{"SeveralTokensAndRepeatedSwitch",
            {"-s", "t-beta", "--services", "t-alpha", "t-beta", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {kSetAlpha, kSetBeta, "t-alpha commit", "t-beta commit"}},
        Row{"UnknownServiceOnly",
            {"-s", "nope", "-p", "TLSv1.2", "-c", "HIGH"},
            "No supported services supplied.",
            {},
            0,
            {"WARNING: Ignore unknown service nope"}},
        Row{"NotInstalledOnly",
            {"-s", "t-gone", "-p", "TLSv1.2", "-c", "HIGH"},
            "No supported services supplied.",
            {},
            0,
            {"DEBUG: Skip t-gone, because it isn't installed."}},
        Row{"UnknownAndNotInstalledAmongGood",
            {"-s", "nope t-gone t-alpha", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {kSetAlpha, "t-alpha commit"}},
        Row{"EmptyServices", {"-s", "", "-p", "TLSv1.2", "-c", "HIGH"}, "No supported services supplied.", {}},
        Row{"SeparatorsOnly", {"-s", " :\t", "-p", "TLSv1.2", "-c", "HIGH"}, "No supported services supplied.", {}},
        Row{"FailingServiceCommitsNothing",
            {"-s", "t-alpha", "t-beta", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {kSetBeta},
            1,
            {"DEBUG: ===> failed to configure 't-alpha': refused"},
            true},
        Row{"PassesRunInTurn",
            {"-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH", "--", "-s", "t-beta", "-p", "TLSv1", "-c", "LOW"},
            "",
            {kSetAlpha, "t-alpha commit", "t-beta set TLSv1 / LOW", "t-beta commit"}},
        Row{"FailureStopsLaterPasses",
            {"-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH", "--", "-s", "t-beta", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {},
            1,
            {},
            true},
        Row{"NothingChangedRestartsNothing",
            {"--skip-ciphers-protocols", "-s", "t-alpha", "-p", "x", "-c", "y"},
            "",
            {},
            0,
            {"DEBUG: Skip configuring Ciphers and Protocols.", "DEBUG: There are no changes to restart services."}},
        Row{"ShowCommandsDoNotCombine",
            {"-l", "-a"},
            "The commands '--show-custom' and '--set' cannot be specified together.",
            {}},
        Row{"ConfigureCommandsRunInNameOrderThenSet",
            {"-T", "-t", "-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH"},
            "",
            {"t-alpha certificate default", "t-alpha compression off", kSetAlpha, "t-alpha commit"}},
        Row{"ShowCustomNeverBringsSet",
            {"-l", "-s", "t-alpha"},
            "",
            {},
            0,
            {"DEBUG: There are no changes to restart services."}}));

TEST_F(OptionParserTable, ChangedServicesAreReloadedOnceAfterTheCommands) {
    changedServices() = {"t-beta", "t-alpha", "t-beta"};
    table.onSuccess({});
    EXPECT_THAT(journal, ElementsAreArray({"t-alpha commit", "t-beta commit"}));
    EXPECT_TRUE(changedServices().empty());
}

TEST_F(OptionParserTable, HelpListsTheCommandsAndRunsNothing) {
    EXPECT_EQ(run({"--help"}), "");
    for (const char* text : {"Show commands", "Configure commands", "--show-custom", "--set", "--certificate",
                             "--strong-dh", "--disable-tls-compression"})
        EXPECT_THAT(output, HasSubstr(text));
    EXPECT_TRUE(journal.empty());
}

TEST_F(OptionParserTable, CommandHelpShowsItsOptions) {
    EXPECT_EQ(run({"--help", "--certificate"}), "");
    for (const char* text : {"-s [ --services ] SERVICES", "-z [ --cert ] CERT", "-k [ --private-key ] PRIVATE_KEY",
                             "-r [ --ca-chain ] CA_CHAIN", "Do actions with SSL certificate for the service."})
        EXPECT_THAT(output, HasSubstr(text));
}

} // namespace
