#include "gavrel/SetCommand.hpp"

#include <gmock/gmock.h>

#include "gavrel/testing/CommandTableTest.hpp"

using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;
using Strings = std::vector<std::string>;

namespace {

struct Row {
    const char* name;
    Strings args; ///< after "-s t-alpha"
    std::string error;
    Strings journal;
    Strings logs = {}; ///< among the records logged
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const char* const kNames = "only letters, digits and ! + - . = @ _ , may appear in a name.";

class SetCommandTable : public quelm::test::CommandTableTest, public ::testing::WithParamInterface<Row> {};

TEST_P(SetCommandTable, TakesProtocolsAndCiphers) {
    const Row& row = GetParam();
    Strings args{"-s", "t-alpha"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    EXPECT_EQ(run(args), row.error);
    EXPECT_THAT(journal, ElementsAreArray(row.journal));
    EXPECT_THAT(log.lines(), IsSupersetOf(row.logs));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SetCommandTable,
    ::testing::Values(
        Row{"ProtocolsInVocabularyOrderAndForm",
            {"-p", "TLSv1.2", "tlsv1.1", "-c", "HIGH"},
            "",
            {"t-alpha set TLSv1.1 TLSv1.2 / HIGH", "t-alpha commit"},
            {"DEBUG: ciphers: HIGH", "DEBUG: protocols: TLSv1.1 TLSv1.2", "DEBUG: Configure Ciphers and Protocols."}},
        Row{"DisabledLeavesTheRest",
            {"-p", "!sslv3", "-c", "HIGH"},
            "",
            {"t-alpha set TLSv1 TLSv1.1 TLSv1.2 / HIGH", "t-alpha commit"}},
        Row{"RepeatsAndSeparators",
            {"-p", "TLSv1.2:TLSv1.2\tTLSv1", "-c", "HIGH:!aNULL", "-c", "MEDIUM"},
            "",
            {"t-alpha set TLSv1 TLSv1.2 / HIGH:!aNULL:MEDIUM", "t-alpha commit"}},
        Row{"UnknownProtocolIsIgnored",
            {"-p", "TLSv1.2", "TLSv1.3", "-c", "HIGH"},
            "",
            {"t-alpha set TLSv1.2 / HIGH", "t-alpha commit"},
            {"WARNING: Ignoring unsuppored protocol: tlsv1.3"}},
        Row{"OnlyUnknownProtocols",
            {"-p", "TLSv1,TLSv1.2", "-c", "HIGH"},
            "No supported protocols supplied.",
            {},
            {"WARNING: Ignoring unsuppored protocol: tlsv1,tlsv1.2"}},
        Row{"MixedProtocols",
            {"-p", "TLSv1.2", "!SSLv3", "-c", "HIGH"},
            "Illegal mix of certificate and disable(!) protocols in 'TLSv1.2:!SSLv3'.",
            {}},
        Row{"CustomWithNoCustom",
            {"-C", "-f", "-p", "TLSv1.2", "-c", "HIGH"},
            "The options '--custom' and '--no-custom' cannot be specified together.",
            {}},
        Row{"SkipIgnoresEmptyLists",
            {"--skip-ciphers-protocols", "-p", "nothing", "-c", "HIGH", "-C"},
            "",
            {},
            {"WARNING: Ignoring unsuppored protocol: nothing", "DEBUG: Skip configuring Ciphers and Protocols."}},
        Row{"SkipStillRefusesAMix",
            {"--skip-ciphers-protocols", "-p", "TLSv1", "!TLSv1.1", "-c", "HIGH"},
            "Illegal mix of certificate and disable(!) protocols in 'TLSv1:!TLSv1.1'.",
            {}},
        Row{"CipherNameWithASemicolon",
            {"-p", "TLSv1.2", "-c", "HIGH;\nssl_foo on"},
            std::string("Invalid name 'HIGH;\nssl_foo' in the value of the option '--ciphers': ") + kNames,
            {}},
        Row{"CipherNameRunningACommand",
            {"-p", "TLSv1.2", "-c", "$(reboot)"},
            std::string("Invalid name '$(reboot)' in the value of the option '--ciphers': ") + kNames,
            {}},
        Row{"ProtocolNameWithAQuote",
            {"-p", "TLSv1.2\"", "-c", "HIGH"},
            std::string("Invalid name 'TLSv1.2\"' in the value of the option '--protocols': ") + kNames,
            {}}));

} // namespace
