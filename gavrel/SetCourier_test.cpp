// The built tool on Courier's configuration files, which Courier's start
// scripts read as shell assignments: of two lines that assign a key, the
// later one wins.
#include <gmock/gmock.h>

#include "gavrel/testing/ServerTest.hpp"

using quelm::test::SandboxRun;
using ::testing::HasSubstr;

namespace {

const std::string kDir = "/etc/courier-imap/";

// Shaped like a distribution's files: keys on two lines each, STARTTLS
// taking its value from TLS_PROTOCOL, and a POP3 file whose own
// TLS_PROTOCOL is commented out.
const char* const kImapd = "ADDRESS=0\nPORT=143\nIMAPDSTART=YES\n";
const char* const kPop3d = "ADDRESS=0\nPORT=110\nPOP3DSTART=YES\n";
const char* const kImapdSsl = R"(SSLPORT=993
IMAPDSTARTTLS=YES
TLS_PROTOCOL="TLSv1+"
TLS_STARTTLS_PROTOCOL="$TLS_PROTOCOL"
TLS_CIPHER_LIST="HIGH:MEDIUM"
TLS_CERTFILE=/usr/share/imapd.pem
TLS_PROTOCOL=SSL3+
TLS_CIPHER_LIST=LOW
)";
const char* const kPop3dSsl = R"(SSLPORT=995
##NAME: TLS_PROTOCOL:0
#TLS_PROTOCOL="TLSv1.2+"
TLS_STARTTLS_PROTOCOL="$TLS_PROTOCOL"
TLS_CERTFILE=/usr/share/pop3d.pem
TLS_STARTTLS_PROTOCOL="$TLS_PROTOCOL"
)";

/// The two files after a run that set `protocol` and `ciphers`: every line of
/// a key rewritten, and a key without a line appended once.
std::string imapdSsl(const std::string& protocol, const std::string& ciphers) {
    return "SSLPORT=993\nIMAPDSTARTTLS=YES\nTLS_PROTOCOL=" + protocol + "\nTLS_STARTTLS_PROTOCOL=" + protocol +
           "\nTLS_CIPHER_LIST=" + ciphers + "\nTLS_CERTFILE=/usr/share/imapd.pem\nTLS_PROTOCOL=" + protocol +
           "\nTLS_CIPHER_LIST=" + ciphers + "\n";
}

std::string pop3dSsl(const std::string& protocol, const std::string& ciphers) {
    return "SSLPORT=995\n##NAME: TLS_PROTOCOL:0\n#TLS_PROTOCOL=\"TLSv1.2+\"\nTLS_STARTTLS_PROTOCOL=" + protocol +
           "\nTLS_CERTFILE=/usr/share/pop3d.pem\nTLS_STARTTLS_PROTOCOL=" + protocol + "\nTLS_CIPHER_LIST=" + ciphers +
           "\nTLS_PROTOCOL=" + protocol + "\n";
}

/// Bash that prints what /bin/sh reads from a daemon's two files.
std::string shellRead(const std::string& daemon) {
    return "/bin/sh -c '. " + kDir + daemon + "; . " + kDir + daemon + "-ssl; echo \"" + daemon +
           " $TLS_PROTOCOL $TLS_STARTTLS_PROTOCOL $TLS_CIPHER_LIST\"'\n";
}

class CourierServer : public quelm::test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* daemon : {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"})
            box.service(daemon, true, true);
        file(kDir + "imapd", kImapd).file(kDir + "pop3d", kPop3d);
        file(kDir + "imapd-ssl", kImapdSsl).file(kDir + "pop3d-ssl", kPop3dSsl);
        keep(kDir + "imapd-ssl").keep(kDir + "pop3d-ssl");
    }
};

struct Runs {
    const char* name;
    std::vector<std::string> args; ///< one run each; the last runs twice
    std::string protocol;          ///< what Courier then reads
    std::string ciphers;
};

void PrintTo(const Runs& c, std::ostream* out) { *out << c.name; }

class CourierRuns : public CourierServer, public ::testing::WithParamInterface<Runs> {};

TEST_P(CourierRuns, LeaveTheValuesThatTheShellReads) {
    const Runs& c = GetParam();
    std::string script;
    for (const std::string& args : c.args) script += "gavrel " + args + " || exit 10\n";
    // The last run once more, after which nothing may have changed.
    script += "cp " + kDir + "imapd-ssl " + kDir +
              R"(pop3d-ssl "$SANDBOX_DIR")"
              "\n"
              R"(: > "$SANDBOX_DIR/calls.log")"
              "\n"
              "gavrel " +
              c.args.back() + " || exit 11\n" + shellRead("imapd") + shellRead("pop3d");
    const SandboxRun r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string values = c.protocol + " " + c.protocol + " " + c.ciphers + "\n";
    EXPECT_EQ(r.out, "imapd " + values + "pop3d " + values);
    EXPECT_EQ(content(kDir + "imapd-ssl"), imapdSsl(c.protocol, c.ciphers));
    EXPECT_EQ(content(kDir + "pop3d-ssl"), pop3dSsl(c.protocol, c.ciphers));
    EXPECT_EQ(box.read("imapd-ssl"), content(kDir + "imapd-ssl"));
    EXPECT_EQ(box.read("pop3d-ssl"), content(kDir + "pop3d-ssl"));
    EXPECT_THAT(box.calls(), ::testing::Not(::testing::Contains(HasSubstr("reload"))));
}

const std::string kGiven = "-p TLSv1.2 -c ECDHE+AESGCM";

INSTANTIATE_TEST_SUITE_P(
    Cases, CourierRuns,
    ::testing::Values(
        Runs{"Default", {""}, "TLSv1.1+", "HIGH:!aNULL"},
        Runs{"OneKeyFirst", {"-s courier-imap"}, "TLSv1.1+", "HIGH:!aNULL"},
        Runs{"DefaultThenOneKey", {"", "-s courier " + kGiven}, "TLSv1.2+", "ECDHE+AESGCM"},
        Runs{"CustomForCourierThenDefault", {"-s courier --custom " + kGiven, ""}, "TLSv1.2+", "ECDHE+AESGCM"},
        Runs{"CustomForCourierImapThenDefault", {"-s courier-imap --custom " + kGiven, ""}, "TLSv1.2+", "ECDHE+AESGCM"},
        Runs{"CustomForCourierThenOtherName",
             {"-s courier --custom " + kGiven, "-s courier-imap"},
             "TLSv1.2+",
             "ECDHE+AESGCM"},
        Runs{"CustomForCourierImapThenOtherName",
             {"-s courier-imap --custom " + kGiven, "-s courier"},
             "TLSv1.2+",
             "ECDHE+AESGCM"},
        Runs{"CustomForCourierThenOtherNameReset",
             {"-s courier --custom " + kGiven, "-s courier-imap --no-custom"},
             "TLSv1.2+",
             "ECDHE+AESGCM"},
        Runs{"CustomForCourierThenOtherNameGiven",
             {"-s courier --custom " + kGiven, "-s courier-imap -p TLSv1 -c HIGH"},
             "TLSv1+",
             "HIGH"}),
    [](const auto& info) { return std::string(info.param.name); });

/// A link that root keeps in its own directories is followed: the file it
/// names takes the values and the link stays.
TEST_F(CourierServer, RootsLinkInRootsDirectoriesIsFollowed) {
    box.setup("mkdir /etc/courier-conf && mv " + kDir +
              "pop3d-ssl /etc/courier-conf/ && ln -s /etc/courier-conf/pop3d-ssl " + kDir + "pop3d-ssl");
    const SandboxRun r =
        run("gavrel -s courier " + kGiven + " || exit\nstat -c %F " + kDir + "pop3d-ssl\n" + shellRead("pop3d"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "symbolic link\npop3d TLSv1.2+ TLSv1.2+ ECDHE+AESGCM\n");
    EXPECT_EQ(content(kDir + "pop3d-ssl"), pop3dSsl("TLSv1.2+", "ECDHE+AESGCM"));
}

/// A file with nothing to write is neither judged nor read: Diffie-Hellman
/// parameters alone go to Courier, whatever its directory, and it is reloaded.
TEST_F(CourierServer, ParametersAloneLeaveItsDirectoryAlone) {
    box.setup("mkdir -p /usr/local/qlm/etc && /usr/bin/openssl genpkey -genparam -algorithm DH -pkeyopt "
              "group:ffdhe2048 > /usr/local/qlm/etc/dhparams2048.pem 2>/dev/null && chown 1000 " +
              kDir);
    const SandboxRun r = run("gavrel --strong-dh --skip-ciphers-protocols -s courier || exit\n"
                             "cmp /usr/local/qlm/etc/dhparams2048.pem /usr/share/dhparams.pem && echo copied");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "copied\n");
    EXPECT_EQ(content(kDir + "imapd-ssl"), kImapdSsl);
    EXPECT_THAT(box.calls(), ::testing::Contains("quelmrc courier-imapd reload"));
}

/// Root neither reads nor writes, nor makes, a file in a directory that
/// someone else controls, through a link there or not: the first file is
/// refused with an error, and nothing inside or outside the directory
/// changes.
TEST_F(CourierServer, AUsersDirectoryIsRefused) {
    box.setup("echo SECRET > /root/secret && chmod 600 /root/secret");
    box.setup("cd " + kDir + " && ln -sf /root/secret pop3d-ssl && chown -hR 1000 " + kDir);
    const std::string snapshot = "ls -lAn --time-style=+ /root " + kDir + " /run/gavrel 2>&1 | md5sum";
    const SandboxRun r = run(snapshot +
                             R"( > "$SANDBOX_DIR/before")"
                             "\ngavrel -s courier\nrc=$?\n" +
                             snapshot +
                             R"( > "$SANDBOX_DIR/after")"
                             "\ncat /root/secret\n(exit $rc)");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: failed to configure 'courier': Can not write the file '" + kDir +
                         "imapd-ssl': '/etc/courier-imap' on its way is not owned by root.\n");
    EXPECT_EQ(r.out, "SECRET\n");
    EXPECT_EQ(box.read("after"), box.read("before"));
    EXPECT_EQ(content(kDir + "imapd-ssl"), kImapdSsl);
    EXPECT_THAT(box.calls(), ::testing::Not(::testing::Contains(HasSubstr("reload"))));
}

} // namespace
