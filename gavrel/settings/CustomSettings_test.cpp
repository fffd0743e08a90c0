/*
 * Checks the custom settings store in two ways. A table of file texts goes through
 * loadCustomSettingsFile from a temporary directory, so parsing is tested without a fixed path.
 * The sandbox tests run a driver program against the real path under /var/lib/quelm; each writes
 * files with setup, then runs a shell script of save, load and remove calls. Those tests check the
 * script's exit status, its stdout and stderr, and the file a save leaves.
 */
#include "gavrel/settings/CustomSettings.hpp"

#include <gmock/gmock.h>

#include "tests/sandbox/Sandbox.hpp"
#include "tests/support/TempDir.hpp"

using ::testing::ElementsAreArray;

namespace {

// One parse case: `found` says whether the load should return lists at all; `protocols` and
// `ciphers` are compared only when it does.
struct ParseCase {
    const char* name;
    const char* text;
    bool found;
    std::vector<std::string> protocols;
    std::vector<std::string> ciphers;
};

// The cases pin down where the parser splits. Only a line-ending CR is dropped: "protocols
// TLSv1\r\r" loses one CR and keeps "TLSv1\r". The names split only on blanks and colons, so a tab
// ends the key but joins names. A list that comes out empty on the first matching line leaves the
// result null, even when a later line holds names.
const ParseCase kParseCases[] = {
    {"BothLines", "protocols TLSv1.1 TLSv1.2\nciphers HIGH:!aNULL\n", true, {"TLSv1.1", "TLSv1.2"}, {"HIGH", "!aNULL"}},
    {"OrderAndOtherLinesDoNotMatter",
     "# kept by hand\n\nciphers HIGH\nfoo bar\nprotocols TLSv1\n",
     true,
     {"TLSv1"},
     {"HIGH"}},
    {"LastLineWithoutLineFeed", "protocols TLSv1\nciphers HIGH", true, {"TLSv1"}, {"HIGH"}},
    {"FirstLineOfAKindWins", "protocols SSLv3\nciphers A\nprotocols TLSv1.2\nciphers B:C\n", true, {"SSLv3"}, {"A"}},
    {"RunsOfSeparatorsLeaveNoEmptyNames",
     "protocols  TLSv1.1 TLSv1.2\nciphers a::b\n",
     true,
     {"TLSv1.1", "TLSv1.2"},
     {"a", "b"}},
    {"TrailingBlanksLeaveNoEmptyNames",
     "protocols TLSv1 \nciphers HIGH:!aNULL  \n",
     true,
     {"TLSv1"},
     {"HIGH", "!aNULL"}},
    {"CrLfLineEnds",
     "protocols TLSv1.1 TLSv1.2\r\nciphers HIGH:!aNULL\r\n",
     true,
     {"TLSv1.1", "TLSv1.2"},
     {"HIGH", "!aNULL"}},
    {"OnlyTheLineEndingCrSeparates", "protocols TLSv1\r\r\nciphers HI\rGH\n", true, {"TLSv1\r"}, {"HI\rGH"}},
    {"ColonAfterTheWordIsNoKey", "protocols:TLSv1\nciphers:HIGH\n", false, {}, {}},
    {"TabAfterTheWordSeparates", "protocols\tTLSv1\nciphers\tHIGH\n", true, {"TLSv1"}, {"HIGH"}},
    {"TabIsNoSeparator", "protocols TLSv1\tTLSv1.2\nciphers HIGH\n", true, {"TLSv1\tTLSv1.2"}, {"HIGH"}},
    {"LineOfBlanksAfterTheWordIsAbsent", "protocols TLSv1\nciphers \n", false, {}, {}},
    {"LineOfSeparatorsAfterTheWordIsAbsent", "protocols : \r\nciphers HIGH\n", false, {}, {}},
    {"CrAfterTheWordIsAbsent", "protocols TLSv1\r\nciphers\r\n", false, {}, {}},
    // The editor does not take "ciphers" + CR for the key's line either.
    {"CrAfterTheWordIsNoKey", "protocols TLSv1\nciphers\r\nciphers HIGH\n", true, {"TLSv1"}, {"HIGH"}},
    {"NamesAreNotChecked", "protocols bogus\nciphers x\n", true, {"bogus"}, {"x"}},
    {"OnlyProtocols", "protocols TLSv1\n", false, {}, {}},
    {"CipherWordAlone", "protocols TLSv1\nciphers\n", false, {}, {}},
    {"FirstCipherLineEmptyAfterWord", "protocols TLSv1\nciphers\nciphers HIGH\n", false, {}, {}},
    {"CaseOfTheWordIsIgnored", "Protocols TLSv1\nCIPHERS HIGH\n", true, {"TLSv1"}, {"HIGH"}},
    {"IndentedLinesCount", "  protocols TLSv1\n\t ciphers HIGH\n", true, {"TLSv1"}, {"HIGH"}},
    {"WordMustStandAlone", "protocolsX TLSv1\nciphers HIGH\n", false, {}, {}},
    {"Empty", "", false, {}, {}},
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseCustomSettings : public ::testing::TestWithParam<ParseCase> {};

} // namespace

// ASSERT_EQ stops the test on a wrong null-ness, so the dereferences below only run on a returned
// object.
TEST_P(ParseCustomSettings, ReadsTheFirstLineOfEachKey) {
    const ParseCase& c = GetParam();
    const quelm::test::TempDir temp;
    quelm::test::writeFile(temp.path("ssl_nginx.conf"), c.text);
    const std::unique_ptr<Protocol> settings = loadCustomSettingsFile(temp.path("ssl_nginx.conf").string());
    ASSERT_EQ(settings != nullptr, c.found);
    if (!settings) return;
    EXPECT_THAT(settings->protocols, ElementsAreArray(c.protocols));
    EXPECT_THAT(settings->ciphers, ElementsAreArray(c.ciphers));
}

// The case names become the test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ParseCustomSettings, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CustomSettingsPath, IsPerServiceUnderTheStateDirectory) {
    EXPECT_EQ(customSettingsPath("nginx"), "/var/lib/quelm/ssl_nginx.conf");
}

namespace {

/// Runs the store at its real path inside the sandbox; `script` calls the
/// driver as $p and may leave files in $SANDBOX_DIR.
quelm::test::SandboxRun runStore(quelm::test::Sandbox& box, const std::string& script) {
    // With set -e the first failing command ends the script with a nonzero status. That way the
    // shell `test` checks in the scripts below are covered by the status assertions. The driver
    // path is put inside single quotes.
    return box.run(std::string("set -e\np='") + CUSTOM_SETTINGS_DRIVER + "'\n" + script);
}

} // namespace

// The saved file is copied into $SANDBOX_DIR so the test can read it afterwards. Comma-separated
// protocols on the command line come back space-joined. Loading apache, which has no file, prints
// "none".
TEST(CustomSettingsStore, SaveCreatesTwoLinesThatLoadGivesBack) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup("mkdir -p /var/lib/quelm");
    const auto r = runStore(box, "$p save nginx TLSv1.1,TLSv1.2 'HIGH:!aNULL'\n"
                                 R"(cp /var/lib/quelm/ssl_nginx.conf "$SANDBOX_DIR/saved")"
                                 "\n"
                                 "$p load nginx\n$p load apache\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("saved"), "protocols TLSv1.1 TLSv1.2\nciphers HIGH:!aNULL\n");
    EXPECT_EQ(r.out, "protocols=[TLSv1.1|TLSv1.2] ciphers=[HIGH|!aNULL]\nnone\n");
}

// The first load prints "none" because the file has no ciphers line. The save then rewrites
// "Protocols SSLv3", the first match since case is ignored, and leaves the later "protocols TLSv1"
// alone. It appends a ciphers line because none was there.
TEST(CustomSettingsStore, SaveRewritesFirstLinesInPlaceAndKeepsTheRest) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup("mkdir -p /var/lib/quelm\n"
              R"(printf '# kept\nProtocols SSLv3\nother\nprotocols TLSv1\n' )"
              "> /var/lib/quelm/ssl_nginx.conf");
    const auto r = runStore(box, "$p load nginx\n"
                                 "$p save nginx TLSv1.2 HIGH\n"
                                 R"(cp /var/lib/quelm/ssl_nginx.conf "$SANDBOX_DIR/saved")"
                                 "\n"
                                 "$p load nginx\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("saved"), "# kept\nprotocols TLSv1.2\nother\nprotocols TLSv1\nciphers HIGH\n");
    EXPECT_EQ(r.out, "none\nprotocols=[TLSv1.2] ciphers=[HIGH]\n");
}

namespace {

struct HandEdited {
    const char* name;
    // printf expands the \n, \r and \t escapes in the raw strings, so a '%' in a text would be
    // read as a directive.
    const char* text; ///< the file before the save, as a printf format
};

void PrintTo(const HandEdited& c, std::ostream* os) { *os << c.name; }

class SaveThenLoad : public ::testing::TestWithParam<HandEdited> {};

} // namespace

// Whatever the hand-edited file held, the load after a save must see exactly the saved lists. This
// holds only if the editor and the parser pick the same line for each key.
TEST_P(SaveThenLoad, GivesBackWhatWasSaved) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup(std::string("mkdir -p /var/lib/quelm\nprintf '") + GetParam().text + "' > /var/lib/quelm/ssl_nginx.conf");
    const auto r = runStore(box, "$p save nginx TLSv1.2 'HIGH:!aNULL'\n$p load nginx\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "protocols=[TLSv1.2] ciphers=[HIGH|!aNULL]\n");
}

// In LinesTheEditorPassesBy, none of the three lines is a key line for the editor. So the save
// appends fresh lines, and the load skips the old ones in the same way.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveThenLoad,
    ::testing::Values(
        HandEdited{"DuplicateLines", R"(protocols SSLv3\nciphers LOW\nprotocols TLSv1\nciphers MEDIUM\n)"},
        HandEdited{"IndentedLines", R"(  protocols SSLv3\n\tciphers LOW\n)"},
        HandEdited{"IndentedBeforePlain", R"(  protocols SSLv3\nprotocols TLSv1\n\tciphers LOW\nciphers MEDIUM\n)"},
        HandEdited{"LinesTheEditorPassesBy", R"(ciphers\r\nprotocols:SSLv3\nciphers:LOW\n)"}),
    [](const auto& info) { return std::string(info.param.name); });

/// A hand-edited file of any size is read as the editor reads it: its lines
/// before and between the settings (over 64 KiB, with one comment line
/// longer than any line that counts) are passed over, by the load before the
/// save and after it.
TEST(CustomSettingsStore, SaveThenLoadHoldsForALargeHandEditedFile) {
    // 8000 comment lines come to well over 64 KiB. The line of 2,000,000 '#' is longer than
    // kLongestLine (1,048,576 bytes), but it carries no key and is not cut inside its indentation,
    // so it is passed over instead of failing the load.
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup("mkdir -p /var/lib/quelm\n"
              "f=/var/lib/quelm/ssl_nginx.conf\n"
              "for i in $(seq 8000); do echo \"# kept by hand, line $i\"; done > $f\n"
              "echo 'protocols SSLv3' >> $f\n"
              "{ head -c 2000000 /dev/zero | tr '\\0' '#'; echo; } >> $f\n"
              "echo 'ciphers LOW' >> $f");
    const auto r = runStore(box, "$p load nginx\n"
                                 "$p save nginx TLSv1.2 'HIGH:!aNULL'\n"
                                 "$p load nginx\n"
                                 R"(grep -c '^# kept by hand' /var/lib/quelm/ssl_nginx.conf)");
    ASSERT_EQ(r.status, 0) << r.err;
    // The grep count of 8000 shows the save kept every comment line. The empty stderr shows that
    // no warning was logged for the long line.
    EXPECT_EQ(r.out, "protocols=[SSLv3] ciphers=[LOW]\nprotocols=[TLSv1.2] ciphers=[HIGH|!aNULL]\n8000\n");
    EXPECT_EQ(r.err, "");
}

// The first remove runs on a missing file and must succeed, or set -e would end the script.
TEST(CustomSettingsStore, RemoveDeletesTheFileAndToleratesNone) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup("mkdir -p /var/lib/quelm");
    const auto r = runStore(box, "$p remove nginx\n"
                                 "$p save nginx TLSv1.2 HIGH\n"
                                 "$p remove nginx\n"
                                 "test ! -e /var/lib/quelm/ssl_nginx.conf\n$p load nginx\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "none\n");
}

// Removing the apache link deletes the link itself and leaves its target in /etc. Removing the
// nginx directory must fail: if it succeeded, the script would exit 3.
TEST(CustomSettingsStore, RemoveTakesAFileOrALinkButNeverADirectory) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup("mkdir -p /var/lib/quelm/ssl_nginx.conf\n"
              "echo mine > /etc/elsewhere.conf\n"
              "ln -s /etc/elsewhere.conf /var/lib/quelm/ssl_apache.conf");
    const auto r = runStore(box, "$p remove apache\n"
                                 "test ! -L /var/lib/quelm/ssl_apache.conf && test -f /etc/elsewhere.conf\n"
                                 "if $p remove nginx; then exit 3; fi\n"
                                 "test -d /var/lib/quelm/ssl_nginx.conf\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr("Is a directory"));
}

// This test calls box.run directly, without the set -e wrapper, so the driver's own status of 1
// and its exact message reach the checks.
TEST(CustomSettingsStore, SaveWithoutTheStateDirectoryFailsClearly) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    const auto r = box.run(std::string("'") + CUSTOM_SETTINGS_DRIVER + "' save nginx TLSv1.2 HIGH");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can not create temporary file for '/var/lib/quelm/ssl_nginx.conf': No such file or directory.\n");
}
