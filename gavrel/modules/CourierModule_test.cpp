/*
 * Tests CourierModule against a service double and a temporary directory holding both
 * configuration files. They check how the first protocol becomes the minimum and how certificates
 * and their defaults are queued per file. They also check how queues shared by both module names
 * merge, and that every line of a key is rewritten. Other cases cover memory bounds on huge files,
 * failure ordering between the two files, and sandbox runs for the parameter copy and certificate
 * install.
 */
#include "gavrel/modules/CourierModule.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/modules/testing/DriverRun.hpp"
#include "gavrel/modules/testing/GivenCertificate.hpp"
#include "log/testing/LogCapture.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class CourierModuleTest : public quelm::test::ModuleFileTest {
protected:
    std::string imapd() const { return dir.read("imapd-ssl"); }
    std::string pop3d() const { return dir.read("pop3d-ssl"); }

    // The temporary directory is the configuration directory and "/share" the share directory, so
    // default certificates resolve to /share/imapd.pem and /share/pop3d.pem.
    CourierModule module{service, dir.path("").string(), "/share"};
};

// Protocol list given, and the TLS_PROTOCOL value expected from its first entry.
struct MinimumCase {
    std::vector<std::string> protocols;
    const char* value;
};

// Names each case after the protocol that decides it.
void PrintTo(const MinimumCase& c, std::ostream* os) { *os << c.protocols.front(); }

class CourierMinimum : public CourierModuleTest, public ::testing::WithParamInterface<MinimumCase> {};

} // namespace

// Only the first protocol matters, and both files get the same three lines in queue order after a
// single reload.
TEST_P(CourierMinimum, OldestProtocolBecomesTheMinimumOfBothFiles) {
    module.setProtocol("courier", Protocol{GetParam().protocols, {"a", "b"}});
    EXPECT_TRUE(module.reload("courier"));
    const std::string expected = std::string("TLS_CIPHER_LIST=a:b\nTLS_PROTOCOL=") + GetParam().value +
                                 "\nTLS_STARTTLS_PROTOCOL=" + GetParam().value + "\n";
    EXPECT_EQ(imapd(), expected);
    EXPECT_EQ(pop3d(), expected);
    EXPECT_EQ(service->reloads, 1);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CourierMinimum,
                         ::testing::Values(MinimumCase{{"SSLv3", "TLSv1"}, "SSL3+"}, MinimumCase{{"TLSv1"}, "TLSv1+"},
                                           MinimumCase{{"TLSv1.1", "TLSv1.2"}, "TLSv1.1+"},
                                           MinimumCase{{"TLSv1.2"}, "TLSv1.2+"}));

// Each failure is thrown before anything is queued. It ends as exit code 1 with the reason
// prefixed by the module name, and setExitCode resets that between cases.
TEST_F(CourierModuleTest, UnknownOrMissingMinimumFailsAndQueuesNothing) {
    const struct {
        std::vector<std::string> protocols;
        const char* reason;
    } cases[] = {
        {{}, "failed to configure 'courier': The protocol list is empty."},
        {{"TLSv1.3", "TLSv1.2"}, "failed to configure 'courier': Unsupported protocol 'TLSv1.3'."},
        {{"tlsv1.2"}, "failed to configure 'courier': Unsupported protocol 'tlsv1.2'."},
    };
    for (const auto& c : cases) {
        app.setExitCode(0, "");
        module.setProtocol("courier", Protocol{c.protocols, {"HIGH"}});
        EXPECT_EQ(quelm::test::exitCode(), 1);
        EXPECT_EQ(quelm::test::lastReason(), c.reason);
    }
    // With nothing queued, no service is changed, commit reports no edit and no file is created.
    EXPECT_THAT(changedServices(), IsEmpty());
    EXPECT_FALSE(module.commit());
    EXPECT_FALSE(std::filesystem::exists(dir.path("imapd-ssl")));
}

// The certificate handler needs no file content. The existing IMAPDSTARTTLS line is kept,
// TLS_CERTFILE is rewritten and the missing TLS_TRUSTCERTS is appended.
TEST_F(CourierModuleTest, WithoutCertificateEachFileGoesBackToItsDefault) {
    std::ofstream(dir.path("imapd-ssl")) << "IMAPDSTARTTLS=YES\nTLS_CERTFILE=/etc/courier-imap/courier.pem\n";
    module.setCertificate("courier", quelm::files::emptyFileHandle());
    EXPECT_TRUE(module.reload("courier"));
    EXPECT_EQ(imapd(), "IMAPDSTARTTLS=YES\n"
                       "TLS_CERTFILE=/share/imapd.pem\n"
                       "TLS_TRUSTCERTS=/share/imapd.pem\n");
    EXPECT_EQ(pop3d(), "TLS_CERTFILE=/share/pop3d.pem\nTLS_TRUSTCERTS=/share/pop3d.pem\n");

    // The same default again changes no line, yet the service is reloaded:
    // the certificate file itself may have changed.
    const std::string before = imapd() + pop3d();
    // onSetCertificate returns true, so the service is reloaded even though no line changes; the
    // count goes from 1 to 2.
    module.setCertificate("courier", quelm::files::emptyFileHandle());
    EXPECT_TRUE(module.reload("courier"));
    EXPECT_EQ(imapd() + pop3d(), before);
    EXPECT_EQ(service->reloads, 2);
}

TEST_F(CourierModuleTest, CertificateIsInstalledPrivatelyAndStartTlsSwitchedOnForImap) {
    // Installing hands the file to root, which only root can do.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to root";
    module.setCertificate("courier", quelm::test::givenCertificate(dir));
    EXPECT_TRUE(module.commit());

    const std::string installed = dir.path("courier.pem").string();
    quelm::test::expectPrivateCopy(installed);
    // IMAPDSTARTTLS is queued for the IMAP file alone, after the two certificate keys, so it is
    // the last line there.
    EXPECT_EQ(imapd(), "TLS_CERTFILE=" + installed + "\nTLS_TRUSTCERTS=" + installed + "\nIMAPDSTARTTLS=YES\n");
    EXPECT_EQ(pop3d(), "TLS_CERTFILE=" + installed + "\nTLS_TRUSTCERTS=" + installed + "\n");
}

TEST_F(CourierModuleTest, BothKeysShareOneQueueSoTheSecondReloadFindsNothing) {
    std::ofstream(dir.path("imapd-ssl")) << "TLS_PROTOCOL=SSL3+\nIMAPDSSLSTART=NO\n";
    std::ofstream(dir.path("pop3d-ssl")) << "TLS_PROTOCOL=SSL3+\n";
    Module& shared = module;
    // One pass queues under "courier" and then "courier-imap" into the same queues. The first
    // reload commits them, and the second finds them empty.
    const auto pass = [&] {
        shared.setProtocol("courier", Protocol{{"TLSv1.1"}, {"MEDIUM"}});
        shared.setProtocol("courier-imap", Protocol{{"TLSv1.2"}, {"HIGH"}});
        quelm::test::LogCapture log;
        EXPECT_TRUE(shared.reload("courier"));
        EXPECT_TRUE(shared.reload("courier-imap"));
        return log.lines();
    };

    // In the first pass only the second reload logs no changes, and the service is reloaded once.
    EXPECT_THAT(pass(), ElementsAre("DEBUG: ===> no changes."));
    EXPECT_EQ(service->reloads, 1);
    // A key queued under both names reaches the file once, with the later value.
    EXPECT_EQ(imapd(), "TLS_PROTOCOL=TLSv1.2+\nIMAPDSSLSTART=NO\n"
                       "TLS_CIPHER_LIST=HIGH\nTLS_STARTTLS_PROTOCOL=TLSv1.2+\n");
    EXPECT_EQ(pop3d(), "TLS_PROTOCOL=TLSv1.2+\nTLS_CIPHER_LIST=HIGH\nTLS_STARTTLS_PROTOCOL=TLSv1.2+\n");

    const std::string before = imapd() + pop3d();
    // Now both reloads find nothing: the files already hold the values, and the protocol handler
    // reports no change, so the count stays 1.
    EXPECT_THAT(pass(), ElementsAre("DEBUG: ===> no changes.", "DEBUG: ===> no changes."));
    EXPECT_EQ(imapd() + pop3d(), before);
    EXPECT_EQ(service->reloads, 1);
}

TEST_F(CourierModuleTest, EveryLineOfAKeyTakesTheValueAsTheShellReadsTheLast) {
    // Lines as the editor matches them: indented, in any case, a blank before
    // the "=", a value that refers to another key; a comment is no such line.
    std::ofstream(dir.path("imapd-ssl")) << R"(TLS_PROTOCOL=TLSv1+
#TLS_PROTOCOL=SSL3+
TLS_STARTTLS_PROTOCOL="$TLS_PROTOCOL"
  tls_protocol =SSL3+
TLS_STARTTLS_PROTOCOL="$TLS_PROTOCOL")";
    // Every matching line is rewritten with the key in its given case and without the blank.
    // Indentation and the commented line are kept, and TLS_CIPHER_LIST, found nowhere, is
    // appended.
    module.setProtocol("courier", Protocol{{"TLSv1.2"}, {"HIGH"}});
    EXPECT_TRUE(module.commit());
    EXPECT_EQ(imapd(), "TLS_PROTOCOL=TLSv1.2+\n"
                       "#TLS_PROTOCOL=SSL3+\n"
                       "TLS_STARTTLS_PROTOCOL=TLSv1.2+\n"
                       "  TLS_PROTOCOL=TLSv1.2+\n"
                       "TLS_STARTTLS_PROTOCOL=TLSv1.2+\n"
                       "TLS_CIPHER_LIST=HIGH\n");

    const std::string before = imapd();
    module.setProtocol("courier", Protocol{{"TLSv1.2"}, {"HIGH"}});
    // The same values again change no line, so commit reports no edit.
    EXPECT_FALSE(module.commit());
    EXPECT_EQ(imapd(), before);
}

/// Memory follows the longest line that matters, not the file: the keys
/// stand before a 64 MiB tail without a line feed (a hole, as a sparse file
/// has), which is counted through and copied by the kernel, never held.
TEST_F(CourierModuleTest, LargeFileWithALongTailIsEditedInBoundedMemory) {
    const std::string head = "TLS_PROTOCOL=SSL3+\nTLS_CIPHER_LIST=ALL\nTLS_STARTTLS_PROTOCOL=SSL3+\n";
    // 64 MiB of zero bytes from resize_file, with no line feed anywhere in it.
    const std::uintmax_t tail = 64u << 20;
    std::ofstream(dir.path("imapd-ssl")) << head;
    std::filesystem::resize_file(dir.path("imapd-ssl"), head.size() + tail);

    // The parent's own peak is read first, since the child inherits it across fork.
    struct rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    // The edit runs in a child so its peak memory is measured apart. _exit ends the child without
    // running the test's teardown, and its exit code tells success (0), no edit (1) or an
    // exception (2).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            module.onSetProtocol(Protocol{{"TLSv1.2"}, {"HIGH"}});
            ::_exit(module.commit() ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // ru_maxrss counts KiB, so the child may exceed the parent's peak by less than 16 MiB while
    // editing a 64 MiB file.
    EXPECT_LT(usage.ru_maxrss - self.ru_maxrss, 16 * 1024) << "KiB over the test's own peak";

    const std::string edited = "TLS_PROTOCOL=TLSv1.2+\nTLS_CIPHER_LIST=HIGH\nTLS_STARTTLS_PROTOCOL=TLSv1.2+\n";
    // The tail is kept, and gains the line feed that ends every line written.
    EXPECT_EQ(std::filesystem::file_size(dir.path("imapd-ssl")), edited.size() + tail + 1);
    std::ifstream in(dir.path("imapd-ssl"), std::ios::binary);
    // Filled with line feeds so that a short read cannot pass as the expected zero byte.
    std::string start(edited.size() + 1, '\n');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, edited + '\0');
    // The last two bytes are the final zero of the tail and the appended line feed.
    in.seekg(-2, std::ios::end);
    std::string end(2, '\n');
    in.read(end.data(), 2);
    EXPECT_EQ(end, std::string("\0\n", 2));
}

/// Of a line only its first 64 KiB are held, yet every line is judged whole,
/// as the shell reads it: a key across that bound or after it is rewritten,
/// a longer name across it is not, and blanks alone are no line of a key.
TEST_F(CourierModuleTest, LongLinesAreJudgedWhole) {
    const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
    // The second key follows exactly 65536 blanks, past the held 64 KiB. The third starts 65530
    // blanks in, so it straddles the bound. With 65524 blanks, "TLS_PROTOCOL" ends exactly at
    // 65536 while the "X" of the longer name lies beyond it. The 70000 blanks form a line with no
    // key.
    std::ofstream(dir.path("imapd-ssl")) << "TLS_PROTOCOL=SSL3+\n" + blanks(1 << 16) + "TLS_PROTOCOL=SSL3+\n" +
                                                blanks(65530) + "TLS_PROTOCOL=SSL3\n" + blanks(65524) +
                                                "TLS_PROTOCOLX=keep\n" + blanks(70000) + "\n";
    module.setProtocol("courier", Protocol{{"TLSv1.2"}, {"HIGH"}});
    EXPECT_TRUE(module.reload("courier"));
    // The three TLS_PROTOCOL lines are rewritten, and TLS_PROTOCOLX and the blank line stay. The
    // two keys found nowhere are appended after them.
    EXPECT_EQ(imapd(), "TLS_PROTOCOL=TLSv1.2+\n" + blanks(1 << 16) + "TLS_PROTOCOL=TLSv1.2+\n" + blanks(65530) +
                           "TLS_PROTOCOL=TLSv1.2+\n" + blanks(65524) + "TLS_PROTOCOLX=keep\n" + blanks(70000) +
                           "\nTLS_CIPHER_LIST=HIGH\nTLS_STARTTLS_PROTOCOL=TLSv1.2+\n");
}

TEST_F(CourierModuleTest, FailedImapFileLeavesThePop3QueueForTheNextReload) {
    // A directory where the IMAP file should be makes its write fail.
    std::filesystem::create_directory(dir.path("imapd-ssl"));
    module.setProtocol("courier", Protocol{{"TLSv1.2"}, {"HIGH"}});
    // The failure stops the commit before the POP3 file, so that file is not created and its queue
    // is kept.
    EXPECT_FALSE(module.reload("courier"));
    EXPECT_EQ(quelm::test::exitCode(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("pop3d-ssl")));

    // The other name reaches the same module, whose next commit writes the kept POP3 queue.
    EXPECT_TRUE(module.reload("courier-imap"));
    EXPECT_EQ(pop3d(), "TLS_CIPHER_LIST=HIGH\nTLS_PROTOCOL=TLSv1.2+\nTLS_STARTTLS_PROTOCOL=TLSv1.2+\n");
}

namespace {

// Creates the imapd file that the installed check looks for and a world-readable 2048-bit
// parameter file. It also removes any copy from a previous run.
const char* const kCourierServer = "mkdir -p /etc/courier-imap /usr/local/qlm/etc\n"
                                   "touch /etc/courier-imap/imapd\n"
                                   "echo 'DH PARAMS' > /usr/local/qlm/etc/dhparams2048.pem\n"
                                   "chmod 644 /usr/local/qlm/etc/dhparams2048.pem\n"
                                   "rm -f /usr/share/dhparams.pem\n";

// All four daemons are registered as running, so a reload must reach each.
void runningCourier(quelm::test::Sandbox& box) {
    for (const char* daemon : {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"})
        box.service(daemon, true, true);
    box.setup(kCourierServer);
}

struct DhTarget {
    const char* name;
    const char* setup;          ///< what stands at /usr/share/dhparams.pem before
    const char* stat;           ///< its mode, owner and group after
    const char* elsewhere = ""; ///< /etc/elsewhere.pem after
};

void PrintTo(const DhTarget& t, std::ostream* os) { *os << t.name; }

class CourierDhCopy : public ::testing::TestWithParam<DhTarget> {};

} // namespace

TEST_P(CourierDhCopy, ParametersAreCopiedAtOnceAndTheDaemonsReloaded) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    runningCourier(box);
    box.setup(GetParam().setup);
    // After the run, the target is kept with its stat, and elsewhere.pem is copied out when it
    // exists.
    const auto r = quelm::test::runDriverThen(box, "dh courier 2048 commit",
                                              quelm::test::keep("/usr/share/dhparams.pem", "dhparams.pem") +
                                                  R"(cp /etc/elsewhere.pem "$SANDBOX_DIR" 2>/dev/null || true)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "reload courier ok\nexit 0\n");
    EXPECT_EQ(box.read("dhparams.pem"), "DH PARAMS\n");
    EXPECT_EQ(box.read("dhparams.pem.stat"), std::string(GetParam().stat) + "\n");
    // A link in the way is replaced, and what it pointed at is left alone.
    EXPECT_EQ(box.read("elsewhere.pem"), GetParam().elsewhere);
    for (const char* daemon : {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"})
        EXPECT_THAT(box.calls(), ::testing::Contains(std::string("quelmrc ") + daemon + " reload"));
}

// A new file takes the source's 644 and root, an existing one keeps 640 and 1234:1234. A link is
// replaced by a regular file while its target keeps "mine".
INSTANTIATE_TEST_SUITE_P(
    Targets, CourierDhCopy,
    ::testing::Values(DhTarget{"Absent", "", "644 0 0"},
                      DhTarget{"ExistingKeepsModeAndOwner",
                               "echo old > /usr/share/dhparams.pem\n"
                               "chown 1234:1234 /usr/share/dhparams.pem && chmod 640 /usr/share/dhparams.pem",
                               "640 1234 1234"},
                      DhTarget{"LinkIsReplaced",
                               "echo mine > /etc/elsewhere.pem\n"
                               "ln -s /etc/elsewhere.pem /usr/share/dhparams.pem",
                               "644 0 0", "mine\n"}),
    [](const auto& info) { return std::string(info.param.name); });

/// A user who owns the parameters' directory could swap the file for a link
/// to one only root reads: nothing is read from there, nor copied.
TEST(CourierModuleSandbox, ParametersInAUsersDirectoryAreNotCopied) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    runningCourier(box);
    // A non-root owner on the way to the source makes the read fail before anything is written or
    // reloaded.
    box.setup("chown 1000 /usr/local/qlm/etc");
    const auto r = quelm::test::runDriverThen(box, "dh courier 2048 commit",
                                              R"(ls /usr/share | grep dhparams > "$SANDBOX_DIR/share")");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ERROR: failed to configure 'courier': Can not read the file "
                     "'/usr/local/qlm/etc/dhparams2048.pem': '/usr/local/qlm/etc' on its way is not owned by root.\n"
                     "exit 1\n");
    EXPECT_EQ(box.read("share"), "");
    EXPECT_THAT(box.calls(), ::testing::Not(::testing::Contains(::testing::HasSubstr("reload"))));
}

TEST(CourierModuleSandbox, CertificateUnderBothKeysIsInstalledAndCommittedOnce) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    runningCourier(box);
    box.setup(R"(printf 'CERT\nKEY\n' > /root/new.pem)");
    // The certificate is given under both names, so both sets of keys land in the same queues.
    // Each file gets each key once, and both names are reloaded because the certificate handler
    // reports a change.
    const auto r = quelm::test::runDriverThen(box,
                                              "installed courier-imap certificate courier /root/new.pem "
                                              "certificate courier-imap /root/new.pem commit",
                                              quelm::test::keep("/etc/courier-imap/courier.pem", "courier.pem") +
                                                  quelm::test::keep("/etc/courier-imap/imapd-ssl", "imapd-ssl") +
                                                  quelm::test::keep("/etc/courier-imap/pop3d-ssl", "pop3d-ssl"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "DEBUG: ===> no changes.\n"
                     "installed courier-imap yes\n"
                     "reload courier ok\n"
                     "reload courier-imap ok\n"
                     "exit 0\n");
    EXPECT_EQ(box.read("courier.pem"), "CERT\nKEY\n");
    // The installed certificate is readable by root alone.
    EXPECT_EQ(box.read("courier.pem.stat"), "600 0 0\n");
    const std::string certificate = "TLS_CERTFILE=/etc/courier-imap/courier.pem\n"
                                    "TLS_TRUSTCERTS=/etc/courier-imap/courier.pem\n";
    EXPECT_EQ(box.read("imapd-ssl"), certificate + "IMAPDSTARTTLS=YES\n");
    EXPECT_EQ(box.read("pop3d-ssl"), certificate);
    EXPECT_THAT(box.calls(), ::testing::Contains("quelmrc courier-pop3s reload"));
}

TEST(CourierModuleSandbox, WithoutItsImapdConfigurationCourierIsNotInstalled) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // Only imapd-ssl exists; without the imapd file the module counts as not installed under
    // either name.
    box.setup("mkdir -p /etc/courier-imap && touch /etc/courier-imap/imapd-ssl");
    const auto r = quelm::test::runDriverThen(box, "installed courier installed courier-imap");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "installed courier no\ninstalled courier-imap no\nexit 0\n");
}
