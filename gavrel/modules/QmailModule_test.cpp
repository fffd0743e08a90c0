/*
 * Drives the qmail module through the driver in a sandbox that holds a running qmail service, plus
 * its control directory and local accounts set up by shell. Tests keep copies of the saved
 * certificate default_servercert.pem and the one in use, servercert.pem, between driver runs.
 * Parameterized suites cover missing or unreadable accounts, symbolic and hard links, an ACL, the
 * directory's owner and entries that are not regular files. Each checks the driver's output, what
 * the directory holds afterward and whether qmail was reloaded.
 */
#include "gavrel/modules/QmailModule.hpp"

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>

#include "gavrel/modules/testing/DriverRun.hpp"

using quelm::test::driverLine;
using quelm::test::keep;

namespace {

// Both paths are the module's kControlDir joined with the names its certificate handler uses.
const std::string kSaved = "/var/qmail/control/default_servercert.pem";
const std::string kUsed = "/var/qmail/control/servercert.pem";

/// A running qmail whose control directory holds `used` as its certificate
/// (none when empty), with the users and groups in `accounts`.
void qmailServer(quelm::test::Sandbox& box, const std::string& used, const std::string& accounts) {
    box.service("qmail", true, true);
    // A non-empty used is written by echo, so servercert.pem holds it plus a newline, as the
    // expected 'OLD\n' shows. The two files under /root are the new certificates NEW-A and NEW-B.
    box.setup(quelm::test::kLocalAccounts + accounts +
              "\nmkdir -p /var/qmail/bin /var/qmail/control\n"
              "touch /var/qmail/bin/qmail-start\n"
              "echo NEW-A > /root/a.pem && echo NEW-B > /root/b.pem\n" +
              (used.empty() ? "" : "echo " + used + " > " + kUsed + "\n"));
}

// qmaild gets uid 2001 and group qmail gets gid 2002, the numbers that every '640 2001 2002' stat
// below expects.
const char* const kQmailAccounts = "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd\n"
                                   "echo 'qmail:x:2002:' >> /etc/group";

} // namespace

// Run one finds no saved copy and OLD in use, so it saves OLD and then installs NEW-A. Run two
// sees that the saved copy is a regular file, so it only installs NEW-B. Run three, given '-',
// copies OLD back into use.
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
        // Every copy, saved or in use, ends up mode 640, owned by qmaild and group qmail.
        EXPECT_EQ(box.read(std::string(e.file) + ".stat"), "640 2001 2002\n") << e.file;
    }
    const std::vector<std::string> calls = box.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "quelmrc qmail reload"), 3);
}

// Run one has nothing in use to save. Run two finds no saved copy and NEW-A in use, so it saves
// NEW-A. The restore then brings back NEW-A rather than OLD.
TEST(QmailModuleSandbox, WithoutACertificateOfItsOwnTheFirstOneInstalledIsSavedByTheNextRun) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    qmailServer(box, "", kQmailAccounts);
    const auto r = box.run(driverLine("certificate qmail /root/a.pem commit") + keep(kSaved, "saved1") +
                           driverLine("certificate qmail /root/b.pem commit") + keep(kSaved, "saved2") +
                           driverLine("certificate qmail - commit") + keep(kUsed, "used3"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reload qmail ok\nexit 0\nreload qmail ok\nexit 0\nreload qmail ok\nexit 0\n");
    EXPECT_FALSE(std::filesystem::exists(box.dir() / "saved1"));
    EXPECT_EQ(box.read("saved2"), "NEW-A\n");
    EXPECT_EQ(box.read("used3"), "NEW-A\n");
}

TEST(QmailModuleSandbox, WithoutAnyCertificateNothingIsCopiedButQmailIsReloaded) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    qmailServer(box, "", kQmailAccounts);
    // Neither certificate exists and none is given, so the listing of the control directory must
    // come back empty while qmail is still reloaded.
    const auto r =
        box.run(driverLine("certificate qmail - commit") + R"(ls -A /var/qmail/control > "$SANDBOX_DIR/control")");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reload qmail ok\nexit 0\n");
    EXPECT_EQ(box.read("control"), "");
    EXPECT_THAT(box.calls(), ::testing::Contains("quelmrc qmail reload"));
}

namespace {

// One way that accounts or the saved path can make the first certificate change fail while OLD is
// in use.
struct Failure {
    const char* name;
    const char* setup;
    const char* reason;    ///< what the failure report says
    const char* saved;     ///< the saved copy afterwards
    const char* savedStat; ///< its mode, owner and group
};

// Makes test output name each case by its name field rather than its raw contents.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class QmailFailure : public ::testing::TestWithParam<Failure> {};

} // namespace

// In every case the certificate in use stays OLD and qmail is not reloaded; only the saved copy
// differs between cases.
TEST_P(QmailFailure, ServiceFailsAndWhatWasDoneStays) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    qmailServer(box, "OLD", GetParam().setup);
    const auto r =
        box.run(driverLine("certificate qmail /root/a.pem commit") + keep(kSaved, "saved") + keep(kUsed, "used"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out,
                ::testing::StartsWith(std::string("DEBUG: ===> failed to configure 'qmail': ") + GetParam().reason));
    // The driver prints exit 1, while the script itself still ends with status 0.
    EXPECT_THAT(r.out, ::testing::EndsWith("\nexit 1\n"));
    EXPECT_EQ(box.read("saved"), GetParam().saved);
    // Without qmail's owner, the copy stays readable by root only.
    EXPECT_EQ(box.read("saved.stat"), GetParam().savedStat);
    EXPECT_EQ(box.read("used"), "OLD\n");
    EXPECT_THAT(box.calls(), ::testing::Not(::testing::Contains("quelmrc qmail reload")));
}

// NoUser and NoGroup: the copy of OLD is made, the account look-up throws its missing-account
// error, and the copy is committed as 600, owned by root. UserLookUpFails: /etc/passwd is a
// directory, so getpwnam_r returns an error that does not mean "no such account", and the copy is
// never put in place. SavedPathTaken: the directory at the saved path is not a regular file and
// OLD is in use, so saving throws file_exists. The stat shows the directory's own 755, and the
// reason has no newline because the paths follow it.
INSTANTIATE_TEST_SUITE_P(
    Failures, QmailFailure,
    ::testing::Values(Failure{"NoUser", "echo 'qmail:x:2002:' >> /etc/group", "User 'qmaild' doesn't exist.\n", "OLD\n",
                              "600 0 0\n"},
                      Failure{"NoGroup", "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd",
                              "Group 'qmail' doesn't exist.\n", "OLD\n", "600 0 0\n"},
                      // A database that cannot be read tells nothing: nothing is saved.
                      Failure{"UserLookUpFails",
                              "rm /etc/passwd && mkdir /etc/passwd\n"
                              "echo 'qmail:x:2002:' >> /etc/group",
                              "Can not look up the user 'qmaild': Is a directory.\n", "", ""},
                      Failure{"SavedPathTaken",
                              "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd\n"
                              "echo 'qmail:x:2002:' >> /etc/group\n"
                              "mkdir -p /var/qmail/control/default_servercert.pem",
                              "filesystem error: cannot save the certificate in use: File exists", "", "755 0 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

/// Names in qmail's control directory, qmail's user's, point at a file only
/// root may read; or that user owns the directory itself.
struct Linked {
    const char* name;
    const char* setup; ///< bash run in the control directory
    const char* cert;  ///< the certificate given, "-" for none
    const char* out;   ///< what the driver prints
    const char* after; ///< the control directory afterwards, then the root-only file
};

void PrintTo(const Linked& l, std::ostream* os) { *os << l.name; }

class QmailLinks : public ::testing::TestWithParam<Linked> {};

} // namespace

// After the driver runs, each entry of the control directory and /root/secret is listed: a link as
// its target, any other file as its mode, uid, gid and content. A secret copied out would
// therefore show up in the listing.
TEST_P(QmailLinks, AreNeverReadThrough) {
    REQUIRE_SANDBOX();
    const Linked& c = GetParam();
    quelm::test::Sandbox box;
    qmailServer(box, "", kQmailAccounts);
    // chown -h gives every entry, links themselves included, to qmaild and qmail, so the directory
    // appears to hold only files of qmail's user.
    box.setup(std::string("umask 022 && echo SECRET > /root/secret && chmod 600 /root/secret\n"
                          "cd /var/qmail/control\n") +
              c.setup + "\nchown -h 2001:2002 *");
    const auto r = box.run(driverLine(std::string("certificate qmail ") + c.cert + " commit") +
                           "cd /var/qmail/control\n"
                           "for f in * /root/secret; do\n"
                           R"x(  if [ -L $f ]; then echo "$f -> $(readlink $f)"; )x"
                           R"x(else echo "$f $(stat -c '%a %u %g' $f) $(cat $f)"; fi)x"
                           "\n"
                           R"(done > "$SANDBOX_DIR/after")");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // Every case ends with /root/secret still mode 600, owned by root and holding SECRET.
    EXPECT_EQ(box.read("after"), c.after);
}

// InUseIsNotSaved: there is no saved copy, so the linked certificate in use would be read to save
// it, and it is refused. SavedIsNotRestored: the linked saved path is not a regular file but
// nothing is in use, so saving is skipped, and restoring with '-' then refuses the link.
// InUseIsReplacedOnceSaved: a regular saved copy means nothing is read, and the link is replaced
// by a new 640 file. SavedStandsInTheWay: the link at the saved path blocks the save before
// anything is read. The last two are refused at ERROR rather than DEBUG, and everything is left as
// it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmailLinks,
    ::testing::Values(
        Linked{"InUseIsNotSaved", "ln -s /root/secret servercert.pem", "/root/a.pem",
               "DEBUG: ===> failed to configure 'qmail': Can not read the file "
               "'/var/qmail/control/servercert.pem': it is a symbolic link.\nexit 1\n",
               "servercert.pem -> /root/secret\n/root/secret 600 0 0 SECRET\n"},
        Linked{"SavedIsNotRestored", "ln -s /root/secret default_servercert.pem", "-",
               "DEBUG: ===> failed to configure 'qmail': Can not read the file "
               "'/var/qmail/control/default_servercert.pem': it is a symbolic link.\nexit 1\n",
               "default_servercert.pem -> /root/secret\n/root/secret 600 0 0 SECRET\n"},
        // Once the certificate in use is saved, a link there is replaced.
        Linked{"InUseIsReplacedOnceSaved", "echo OLD > default_servercert.pem\nln -s /root/secret servercert.pem",
               "/root/a.pem", "reload qmail ok\nexit 0\n",
               "default_servercert.pem 644 2001 2002 OLD\nservercert.pem 640 2001 2002 NEW-A\n"
               "/root/secret 600 0 0 SECRET\n"},
        // A link where the saved copy goes does not count as one.
        Linked{"SavedStandsInTheWay", "echo OLD > servercert.pem\nln -s /root/secret default_servercert.pem",
               "/root/a.pem",
               "DEBUG: ===> failed to configure 'qmail': filesystem error: cannot save the certificate in use: "
               "File exists [/var/qmail/control/servercert.pem] [/var/qmail/control/default_servercert.pem]\n"
               "exit 1\n",
               "default_servercert.pem -> /root/secret\nservercert.pem 644 2001 2002 OLD\n"
               "/root/secret 600 0 0 SECRET\n"},
        // Its second name is read through the ACL by a user the new key is
        // not for, who may hold it open: it is not written in place.
        Linked{"ReadableThroughItsAclWhereItCanOnlyBeRewrittenInPlace",
               "echo OLD > default_servercert.pem && echo OLD > servercert.pem && ln servercert.pem second.pem\n"
               "chmod 640 * && setfacl -m u:65534:r servercert.pem",
               "/root/a.pem",
               "ERROR: failed to configure 'qmail': Can not write the file '/var/qmail/control/servercert.pem': it is "
               "shared with other names and readable through its ACL by other users or groups, who would read its new "
               "content.\nexit 1\n",
               "default_servercert.pem 640 2001 2002 OLD\nsecond.pem 640 2001 2002 OLD\n"
               "servercert.pem 640 2001 2002 OLD\n/root/secret 600 0 0 SECRET\n"},
        // Where qmail's user controls the way, nothing there is touched.
        Linked{"DirectoryOfQmailsUser", "echo OLD > servercert.pem\nchown 2001:2002 .", "/root/a.pem",
               "ERROR: failed to configure 'qmail': Can not write the file '/var/qmail/control/servercert.pem': "
               "'/var/qmail/control' on its way is not owned by root.\nexit 1\n",
               "servercert.pem 644 2001 2002 OLD\n/root/secret 600 0 0 SECRET\n"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

/// Something at servercert.pem that cannot be read as a certificate.
struct Unreadable {
    const char* name;
    const char* setup;  ///< bash run in the control directory
    const char* reason; ///< why it is refused
    const char* used;   ///< servercert.pem afterwards, when a file
};

void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }

class QmailUnreadable : public ::testing::TestWithParam<Unreadable> {};

} // namespace

/// Only a missing certificate counts as none to save: one that cannot be
/// opened refuses qmail, and nothing is saved or replaced. The driver runs
/// without root's power over file modes, so that a mode of 000 keeps it out.
TEST_P(QmailUnreadable, RefusesQmailAndReplacesNothing) {
    REQUIRE_SANDBOX();
    const Unreadable& c = GetParam();
    quelm::test::Sandbox box;
    qmailServer(box, "OLD", kQmailAccounts);
    // This runs after qmailServer wrote OLD into servercert.pem, so the Unreadable case keeps OLD
    // behind mode 000.
    box.setup(std::string("cd /var/qmail/control\n") + c.setup);
    const auto r = box.run("setpriv --bounding-set -dac_override,-dac_read_search " +
                           driverLine("certificate qmail /root/a.pem commit") +
                           R"(ls -A /var/qmail/control > "$SANDBOX_DIR/control")"
                           "\n"
                           R"(if [ -f /var/qmail/control/servercert.pem ]; then)"
                           R"( cp /var/qmail/control/servercert.pem "$SANDBOX_DIR/used"; fi)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("DEBUG: ===> failed to configure 'qmail': Can not read the file '") + kUsed +
                         "': " + c.reason + ".\nexit 1\n");
    // Only servercert.pem remains: no saved copy was made and no other file was left in the
    // directory.
    EXPECT_EQ(box.read("control"), "servercert.pem\n");
    // For a directory or a FIFO the test's -f check skips the copy, so used reads empty.
    EXPECT_EQ(box.read("used"), c.used);
    EXPECT_THAT(box.calls(), ::testing::Not(::testing::Contains("quelmrc qmail reload")));
}

// Each case makes opening servercert.pem fail for a different reason: a mode of 000 the driver
// cannot bypass, a directory, or a FIFO. None of them counts as a missing certificate.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmailUnreadable,
    ::testing::Values(Unreadable{"Unreadable", "chmod 000 servercert.pem", "Permission denied", "OLD\n"},
                      Unreadable{"Directory", "rm servercert.pem && mkdir servercert.pem", "Is a directory", ""},
                      Unreadable{"Fifo", "rm servercert.pem && mkfifo servercert.pem", "not a regular file", ""}),
    [](const auto& info) { return std::string(info.param.name); });
