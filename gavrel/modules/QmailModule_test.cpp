#include "gavrel/modules/QmailModule.hpp"

#include <algorithm>

#include <gmock/gmock.h>

#include "gavrel/modules/testing/DriverRun.hpp"

using quelm::test::driverLine;
using quelm::test::keep;

namespace {

const std::string kSaved = "/var/qmail/control/default_servercert.pem";
const std::string kUsed = "/var/qmail/control/servercert.pem";

/// A running qmail whose control directory holds `used` as its certificate
/// (none when empty), with the users and groups in `accounts`.
void qmailServer(quelm::test::Sandbox& box, const std::string& used, const std::string& accounts) {
    box.service("qmail", true, true);
    box.setup(quelm::test::kLocalAccounts + accounts +
              "\nmkdir -p /var/qmail/bin /var/qmail/control\n"
              "touch /var/qmail/bin/qmail-start\n"
              "echo NEW-A > /root/a.pem && echo NEW-B > /root/b.pem\n" +
              (used.empty() ? "" : "echo " + used + " > " + kUsed + "\n"));
}

const char* const kQmailAccounts = "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd\n"
                                   "echo 'qmail:x:2002:' >> /etc/group";

} // namespace

TEST(QmailModuleSandbox, OldCertificateIsSavedOnceAndRestoredWithoutOne) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    qmailServer(box, "OLD", kQmailAccounts);
    const auto r = box.run(driverLine("installed qmail certificate qmail /root/a.pem commit") + keep(kSaved, "saved1") +
                           keep(kUsed, "used1") + driverLine("certificate qmail /root/b.pem commit") +
                           keep(kSaved, "saved2") + keep(kUsed, "used2") + driverLine("certificate qmail - commit") +
                           keep(kSaved, "saved3") + keep(kUsed, "used3"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed qmail yes\nreload qmail ok\nexit 0\n"
                     "reload qmail ok\nexit 0\n"
                     "reload qmail ok\nexit 0\n");
    const struct {
        const char* file;
        const char* content;
    } expected[] = {{"saved1", "OLD\n"},  {"used1", "NEW-A\n"}, {"saved2", "OLD\n"},
                    {"used2", "NEW-B\n"}, {"saved3", "OLD\n"},  {"used3", "OLD\n"}};
    for (const auto& e : expected) {
        EXPECT_EQ(box.read(e.file), e.content) << e.file;
        EXPECT_EQ(box.read(std::string(e.file) + ".stat"), "640 2001 2002\n") << e.file;
    }
    const std::vector<std::string> calls = box.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "quelmrc qmail reload"), 3);
}

TEST(QmailModuleSandbox, WithoutAnyCertificateNothingIsCopiedButQmailIsReloaded) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    qmailServer(box, "", kQmailAccounts);
    const auto r =
        box.run(driverLine("certificate qmail - commit") + R"(ls -A /var/qmail/control > "$SANDBOX_DIR/control")");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reload qmail ok\nexit 0\n");
    EXPECT_EQ(box.read("control"), "");
    EXPECT_THAT(box.calls(), ::testing::Contains("quelmrc qmail reload"));
}

namespace {

struct Failure {
    const char* name;
    const char* setup;
    const char* reason;    ///< what the failure report says
    const char* saved;     ///< the saved copy afterwards
    const char* savedStat; ///< its mode, owner and group
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class QmailFailure : public ::testing::TestWithParam<Failure> {};

} // namespace

TEST_P(QmailFailure, ServiceFailsAndWhatWasDoneStays) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    qmailServer(box, "OLD", GetParam().setup);
    const auto r =
        box.run(driverLine("certificate qmail /root/a.pem commit") + keep(kSaved, "saved") + keep(kUsed, "used"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out,
                ::testing::StartsWith(std::string("DEBUG: ===> failed to configure 'qmail': ") + GetParam().reason));
    EXPECT_THAT(r.out, ::testing::EndsWith("\nexit 1\n"));
    EXPECT_EQ(box.read("saved"), GetParam().saved);
    // Without qmail's owner, the copy stays readable by root only.
    EXPECT_EQ(box.read("saved.stat"), GetParam().savedStat);
    EXPECT_EQ(box.read("used"), "OLD\n");
    EXPECT_THAT(box.calls(), ::testing::Not(::testing::Contains("quelmrc qmail reload")));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, QmailFailure,
    ::testing::Values(Failure{"NoUser", "echo 'qmail:x:2002:' >> /etc/group", "User 'qmaild' doesn't exist.\n", "OLD\n",
                              "600 0 0\n"},
                      Failure{"NoGroup", "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd",
                              "Group 'qmail' doesn't exist.\n", "OLD\n", "600 0 0\n"},
                      Failure{"SavedPathTaken",
                              "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd\n"
                              "echo 'qmail:x:2002:' >> /etc/group\n"
                              "mkdir -p /var/qmail/control/default_servercert.pem",
                              "filesystem error: cannot save the certificate in use: File exists", "", "755 0 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });
