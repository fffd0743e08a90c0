// The built tool, run as root in the test sandbox on a small panel server.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "gavrel/testing/ServerTest.hpp"

using quelm::test::Sandbox;
using quelm::test::SandboxRun;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Strings = std::vector<std::string>;

namespace {

// Where the tool writes each service's TLS lines; korrin's file takes the nginx syntax, as
// nginxLines checks.
const std::string kNginx = "/etc/nginx/conf.d/ssl.conf";
const std::string kApache = "/etc/httpd/conf.d/ssl.conf";
const std::string kKorrin = "/etc/korrin/conf.d/ssl.conf";
// Per-service custom settings, a 'protocols' line and a 'ciphers' line, which win over given and
// panel-wide values while they exist.
const std::string kNginxCustom = "/var/lib/quelm/ssl_nginx.conf";
const std::string kApacheCustom = "/var/lib/quelm/ssl_apache.conf";

const char* const kPanelWide = quelm::test::ServerTest::kPanelWide;
// Appended to every usage error, which exits with status 2.
const char* const kHelpHint = "Run gavrel --help to view help.\n";

// Expected nginx-syntax file: protocols separated by spaces, ciphers joined by colons, server
// cipher order preferred.
std::string nginxLines(const std::string& protocols, const std::string& ciphers) {
    return "ssl_protocols " + protocols + ";\nssl_ciphers " + ciphers + ";\nssl_prefer_server_ciphers on;\n";
}

// Expected Apache file inside an IfModule block; callers pass protocols already prefixed with '+',
// e.g. '+TLSv1.1 +TLSv1.2'.
std::string apacheLines(const std::string& protocols, const std::string& ciphers) {
    return "<IfModule mod_ssl.c>\nSSLProtocol " + protocols + "\nSSLCipherSuite " + ciphers +
           "\nSSLHonorCipherOrder on\n</IfModule>\n";
}

using Server = quelm::test::ServerTest;

// With no command named, the set command runs: the panel tool is asked once, then the service's
// control tool checks existence and status before the reload.
TEST_F(Server, SetsThePanelWideValuesOfOneService) {
    nginx();
    const SandboxRun r = run("gavrel --services nginx");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
    // A newly written file gets mode 644.
    EXPECT_EQ(mode(kNginx), "644\n");
    // Services not named are not written.
    EXPECT_FALSE(exists(kKorrin));
    EXPECT_THAT(box.calls(),
                ElementsAre("hestorn --show", "quelmrc nginx exists", "quelmrc nginx status", "quelmrc nginx reload"));
}

TEST_F(Server, LongRunOfBlanksInAPanelValueSeparatesNames) {
    nginx();
    // 30000 blanks between two cipher names count as one separator, so the names are joined by a
    // single colon into HIGH:!aNULL.
    box.hestorn("ssl-protocols: TLSv1.2\nssl-ciphers: HIGH" + std::string(30000, ' ') + "!aNULL\n");
    const SandboxRun r = run("gavrel --services nginx");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.2", "HIGH:!aNULL"));
}

// Without --services every installed service is set, korrin included, in name order: apache
// (controlled as httpd), korrin, nginx.
TEST_F(Server, WithoutArgumentsConfiguresEveryInstalledService) {
    nginx().apache(false);
    const SandboxRun r = run("gavrel");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
    EXPECT_EQ(content(kKorrin), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
    EXPECT_EQ(content(kApache), apacheLines("+TLSv1.1 +TLSv1.2", "HIGH:!aNULL"));
    // Apache is stopped, so it is not reloaded.
    EXPECT_THAT(box.calls(), ElementsAre("hestorn --show", "quelmrc httpd exists", "quelmrc httpd status",
                                         "quelmrc korrin exists", "quelmrc korrin status", "quelmrc korrin reload",
                                         "quelmrc nginx exists", "quelmrc nginx status", "quelmrc nginx reload"));
}

// $'...' is bash quoting that puts a real tab in the argument; names are split on colons, tabs and
// runs of blanks, and are lower-cased.
TEST_F(Server, ServiceNamesAreLoweredSplitAndFiltered) {
    nginx().apache();
    const SandboxRun r = run(R"(gavrel -v --services 'NGINX:bogus' $'postfix\tApache  nginx')");
    EXPECT_EQ(r.status, 0) << r.err;
    // An unknown name only warns and an uninstalled one is skipped at DEBUG level; the run still
    // succeeds for the remaining services.
    EXPECT_THAT(r.err, HasSubstr("WARNING: Ignore unknown service bogus\n"));
    EXPECT_THAT(r.err, HasSubstr("DEBUG: Skip postfix, because it isn't installed.\n"));
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
    EXPECT_EQ(content(kApache), apacheLines("+TLSv1.1 +TLSv1.2", "HIGH:!aNULL"));
    EXPECT_FALSE(exists(kKorrin));
}

// Protocols and ciphers given on the command line replace the panel's, so hestorn is never run.
TEST_F(Server, GivenValuesNeedNoPanelTool) {
    nginx();
    const SandboxRun r = run("gavrel -s nginx -p tlsv1.2 TLSv1.1 -c ECDHE-RSA-AES128-GCM-SHA256:HIGH");
    EXPECT_EQ(r.status, 0) << r.err;
    // tlsv1.2 is normalised to TLSv1.2 and the protocols are sorted, giving 'TLSv1.1 TLSv1.2'.
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "ECDHE-RSA-AES128-GCM-SHA256:HIGH"));
    EXPECT_THAT(box.calls(), ElementsAre("quelmrc nginx exists", "quelmrc nginx status", "quelmrc nginx reload"));
}

// One case of custom settings for nginx, with Apache selected as well.
struct CustomCase {
    const char* name;
    std::string stored; ///< the service's custom settings before, if any
    std::string args;
    std::string nginx; ///< nginx's file afterwards
    std::string after; ///< its custom settings afterwards, if any
};

void PrintTo(const CustomCase& c, std::ostream* out) { *out << c.name; }

class CustomSettings : public Server, public ::testing::WithParamInterface<CustomCase> {};

TEST_P(CustomSettings, AreSavedUsedOrDropped) {
    const CustomCase& c = GetParam();
    nginx().apache();
    // An empty stored value means there is no custom file before the run.
    if (!c.stored.empty()) file(kNginxCustom, c.stored);
    const SandboxRun r = run("gavrel -s nginx apache " + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(content(kNginx), c.nginx);
    EXPECT_EQ(content(kNginxCustom), c.after);
    // The custom file must exist exactly when an expected content is given, so an empty 'after'
    // means it was removed.
    EXPECT_EQ(exists(kNginxCustom), !c.after.empty());
}

// --custom stores the given values; a stored file beats both the panel-wide and the given values;
// --no-custom removes it and the panel-wide values apply.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomSettings,
    ::testing::Values(CustomCase{"CustomSavesTheGivenValues", "", "-p TLSv1.2 -c HIGH --custom",
                                 nginxLines("TLSv1.2", "HIGH"), "protocols TLSv1.2\nciphers HIGH\n"},
                      CustomCase{"StoredWinsOverPanelWide", "protocols TLSv1\nciphers LOW\n", "",
                                 nginxLines("TLSv1", "LOW"), "protocols TLSv1\nciphers LOW\n"},
                      CustomCase{"StoredWinsOverGiven", "protocols TLSv1\nciphers LOW\n", "-p TLSv1.2 -c HIGH",
                                 nginxLines("TLSv1", "LOW"), "protocols TLSv1\nciphers LOW\n"},
                      CustomCase{"NoCustomDropsThem", "protocols TLSv1\nciphers LOW\n", "--no-custom",
                                 nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct StoredFileCase {
    const char* name;
    std::string setup; ///< puts something at nginx's custom settings path
    std::string why;   ///< why it is ignored; empty when it holds TLSv1.2 and HIGH:MEDIUM
};

void PrintTo(const StoredFileCase& c, std::ostream* out) { *out << c.name; }

class StoredFiles : public Server, public ::testing::WithParamInterface<StoredFileCase> {};

// Each case runs the tool twice, once listing with -l and once setting, so an ignored file warns
// in both runs.
TEST_P(StoredFiles, AreReadWhenTheyAreRegularFilesAndNeverWaitedOn) {
    const StoredFileCase& c = GetParam();
    nginx();
    box.setup(c.setup);
    // A read that waits would hang the run: the time limit makes it fail.
    const std::string gavrel = "timeout 20 '" + quelm::test::gavrelPath() + "'";
    const SandboxRun r =
        run(gavrel + " -l -s nginx --verbose=warning || exit $?\n" + gavrel + " -s nginx --verbose=warning");
    EXPECT_EQ(r.status, 0);
    if (c.why.empty()) {
        // The listing pads the service name to a fixed column; 'custom' means the stored file was
        // read.
        EXPECT_EQ(r.out, "nginx             : custom\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(content(kNginx), nginxLines("TLSv1.2", "HIGH:MEDIUM"));
    } else {
        const std::string warning =
            "WARNING: Ignoring the custom settings file '" + kNginxCustom + "': " + c.why + ".\n";
        EXPECT_EQ(r.out, "nginx             : default\n");
        // One warning comes from the listing and one from the set run.
        EXPECT_EQ(r.err, warning + warning);
        EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
    }
}

/// Bash that writes the printf format `text` as nginx's custom settings.
std::string stored(const std::string& text) { return "printf '" + text + "' > " + kNginxCustom; }

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredFiles,
    ::testing::Values(
        StoredFileCase{"TwoBlanks", stored(R"(protocols  TLSv1.2\nciphers HIGH:MEDIUM\n)"), ""},
        StoredFileCase{"TrailingBlanks", stored(R"(protocols TLSv1.2 \nciphers HIGH:MEDIUM \n)"), ""},
        StoredFileCase{"CrLf", stored(R"(protocols TLSv1.2\r\nciphers HIGH:MEDIUM\r\n)"), ""},
        StoredFileCase{"Fifo", "mkfifo " + kNginxCustom, "not a regular file"},
        StoredFileCase{"LinkToADevice", "ln -s /dev/zero " + kNginxCustom, "not a regular file"},
        StoredFileCase{"Directory", "mkdir " + kNginxCustom, "Is a directory"},
        // Settings that others could have put there are never applied.
        StoredFileCase{"InAUsersDirectory",
                       stored(R"(protocols TLSv1\nciphers NULL:eNULL\n)") + " && chown 1000 /var/lib/quelm",
                       "'/var/lib/quelm' on its way is not owned by root"},
        StoredFileCase{"UsersLinkToARootOnlyFile",
                       R"(printf 'protocols TLSv1\nciphers NULL\n' > /root/secret && ln -s /root/secret )" +
                           kNginxCustom + " && chown -h 1000 " + kNginxCustom,
                       "a link on its way is not followed, as '" + kNginxCustom + "' is not owned by root"},
        StoredFileCase{"Large",
                       stored(R"(protocols TLSv1.2\nciphers HIGH:MEDIUM\n)") +
                           "\n"
                           R"(head -c 65536 /dev/zero | tr '\0' '#' >> )" +
                           kNginxCustom,
                       ""},
        StoredFileCase{"LineThatCountsTooLong",
                       stored(R"(protocols TLSv1.2\nciphers HIGH:MEDIUM)") +
                           "\n"
                           R"(head -c 1048576 /dev/zero | tr '\0' ':' >> )" +
                           kNginxCustom,
                       "a line longer than 1048576 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored nginx settings leave nginx's ciphers and protocols as they are, while Apache still gets
// the panel-wide values.
TEST_F(Server, StoredSettingsOfOneServiceLeaveTheOthersAlone) {
    nginx().apache();
    file(kNginxCustom, "protocols TLSv1\nciphers LOW\n");
    const SandboxRun r = run("gavrel -v -s nginx apache");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("DEBUG: ===> ciphers and protocols were not changed for 'nginx', because of "
                                 "custom configuration is used.\n"));
    EXPECT_EQ(content(kApache), apacheLines("+TLSv1.1 +TLSv1.2", "HIGH:!aNULL"));
}

// A stored Apache value containing ';' is rejected when read, and the failure stops the whole run:
// no service file is written, the stored file is left as it was, and no control tool is called.
TEST_F(Server, AFailingServiceStopsEveryCommit) {
    nginx().apache();
    const std::string stored = "protocols TLSv1.2\nciphers HIGH;Include /etc/shadow\n";
    file(kApacheCustom, stored);
    const SandboxRun r = run("gavrel -v -s nginx apache");
    EXPECT_EQ(r.status, 1);
    // Values split on blanks, so the first rejected name is 'HIGH;Include'; -v makes this DEBUG
    // reason visible.
    EXPECT_THAT(r.err, HasSubstr("DEBUG: ===> failed to configure 'apache': Invalid name 'HIGH;Include' in "
                                 "/var/lib/quelm/ssl_apache.conf"));
    EXPECT_FALSE(exists(kNginx));
    EXPECT_FALSE(exists(kApache));
    EXPECT_EQ(content(kApacheCustom), stored);
    // Only the panel tool ran: the failure comes before any service is checked.
    EXPECT_THAT(box.calls(), ElementsAre("hestorn --show"));
}

/// A user whom a directory's ACL lets write there could swap the file: it
/// is refused, whatever the directory's owner and mode bits say.
TEST_F(Server, AConfigurationDirectoryAUserMayWriteThroughItsAclIsRefused) {
    nginx();
    box.setup("chmod 775 /etc/nginx/conf.d && setfacl -m u:65534:rwx /etc/nginx/conf.d");
    // The script keeps gavrel's status in rc; ls -A must print nothing, so the refused write
    // leaves no file, temporary or final, in the directory.
    const SandboxRun r = run("gavrel -s nginx\nrc=$?\nls -A /etc/nginx/conf.d\n(exit $rc)");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: failed to configure 'nginx': Can not write the file '" + kNginx +
                         "': '/etc/nginx/conf.d' on its way is writable by others through its ACL.\n");
    EXPECT_EQ(r.out, "");
    // Without a written file, nginx is not reloaded.
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc nginx reload")));
}

/// A rewritten file keeps its ACL: its group's own entry stays read-only,
/// although the mask, shown as the group bits, lets a named user write.
TEST_F(Server, ARewrittenFileKeepsItsAcl) {
    nginx();
    // The file starts with group 33, mode 640 and a named user's rw entry; after the rewrite
    // getfacl must show the same entries.
    box.setup("echo 'ssl_protocols SSLv3;' > " + kNginx + " && chgrp 33 " + kNginx + " && chmod 640 " + kNginx +
              " && setfacl -m u:65534:rw " + kNginx);
    // getfacl -c omits the header, -n prints numeric ids and -p keeps the absolute path.
    const SandboxRun r = run("gavrel -s nginx || exit\ngetfacl -cnp " + kNginx);
    ASSERT_EQ(r.status, 0) << r.err;
    // The trailing blank line ends getfacl's listing.
    EXPECT_EQ(r.out, "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n\n");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
}

/// Reset through a link into a user's directory, whose entry the user points
/// anywhere: nothing is removed there, and the panel-wide values are set.
TEST_F(Server, NoCustomRemovesNothingOnAUsersWay) {
    nginx();
    // /var/lib/quelm becomes a link to /home/u/q, a user-owned link pointing at /etc/victim, so
    // the custom file's path runs through a user's directory.
    box.setup("mkdir /etc/victim && echo KEEP > /etc/victim/ssl_nginx.conf && mkdir -p /home/u && "
              "ln -s /etc/victim /home/u/q && chown -hR 1000 /home/u && rmdir /var/lib/quelm && "
              "ln -s /home/u/q /var/lib/quelm");
    // cat prints the file behind the link afterwards; KEEP shows nothing was removed.
    const SandboxRun r = run("gavrel -s nginx --no-custom --verbose=warning || exit\ncat /etc/victim/ssl_nginx.conf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "WARNING: Not removing the custom settings file '" + kNginxCustom +
                         "': a link on its way is not followed, as '/home/u' is not owned by root.\n");
    EXPECT_EQ(r.out, "KEEP\n");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
}

// A state of /etc/postfix that must stop postconf from running.
struct PostfixRefusal {
    const char* name;
    const char* setup;
    const char* error;
    const char* left; ///< what then stands at main.cf
};

void PrintTo(const PostfixRefusal& c, std::ostream* out) { *out << c.name; }

class PostconfRefused : public Server, public ::testing::WithParamInterface<PostfixRefusal> {};

/// postconf makes and replaces files by name in Postfix's directory, and
/// reads main.cf there before it puts a new one in its place: it does not
/// run as root where someone else controls that directory, nor over
/// anything but a regular main.cf (a FIFO would block it for good, a device
/// be replaced).
TEST_P(PostconfRefused, NothingRunsAndNothingIsReloaded) {
    // postconf is a fake whose calls are recorded, so the test can check that it was never asked
    // to edit.
    box.setup(std::string("install_fake postconf /usr/sbin/postconf && mkdir -p /etc/postfix && ") + GetParam().setup);
    box.service("postfix", true, true);
    const SandboxRun r =
        run("gavrel -s postfix\nrc=$?\nstat -c %F /etc/postfix/main.cf 2>/dev/null || echo none\nexit $rc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, GetParam().left);
    EXPECT_EQ(r.err, std::string("ERROR: failed to configure 'postfix': ") + GetParam().error + "\n");
    // postconf -e edits main.cf, so no call may carry it.
    EXPECT_THAT(callsOf("postconf"), Not(Contains(HasSubstr("-e"))));
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc postfix reload")));
}

// A user-owned /etc/postfix is refused as a directory; a FIFO or a character device at main.cf is
// refused as a file and stays in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostconfRefused,
    ::testing::Values(PostfixRefusal{"UsersDirectory", "chown 1000 /etc/postfix",
                                     "Can not write in the directory '/etc/postfix': "
                                     "'/etc/postfix' on its way is not owned by root.",
                                     "none\n"},
                      PostfixRefusal{"FifoMainCf", "mkfifo /etc/postfix/main.cf",
                                     "Can not write the file '/etc/postfix/main.cf': not a regular file.", "fifo\n"},
                      PostfixRefusal{"DeviceMainCf", "mknod /etc/postfix/main.cf c 1 3",
                                     "Can not write the file '/etc/postfix/main.cf': not a regular file.",
                                     "character special file\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reload that exits 1 only warns: the file stays written and the run exits 0.
TEST_F(Server, ARefusedReloadIsOnlyAWarning) {
    nginx();
    box.state("services/nginx/reload.rc", "1");
    const SandboxRun r = run("gavrel --verbose=warning -s nginx");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "WARNING: ===> error on service reload.\n");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
}

// A way to make the service control tool impossible to start.
struct UnrunnableTool {
    const char* name;
    const char* setup;
    const char* reason; ///< the system's reason for the failed start
};

void PrintTo(const UnrunnableTool& c, std::ostream* out) { *out << c.name; }

class UnrunnableControlTool : public Server, public ::testing::WithParamInterface<UnrunnableTool> {};

TEST_P(UnrunnableControlTool, FailsTheServiceWithAnErrorShownByDefault) {
    nginx();
    box.setup(GetParam().setup);
    const SandboxRun r = run("gavrel -s nginx");
    EXPECT_EQ(r.status, 1);
    // The message is at ERROR level, so it shows without -v, and it ends with the system's reason
    // for the failed execve.
    EXPECT_EQ(r.err, std::string("ERROR: failed to configure 'nginx': failed on execve("
                                 "'/usr/local/qlm/admin/sbin/quelmrc', ...): ") +
                         GetParam().reason + "\n");
    // The configuration file is written all the same; only the service step fails.
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnrunnableControlTool,
    ::testing::Values(UnrunnableTool{"Missing", "rm /usr/local/qlm/admin/sbin/quelmrc", "No such file or directory"},
                      UnrunnableTool{"NotExecutable", "chmod a-x /usr/local/qlm/admin/sbin/quelmrc",
                                     "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// nginx(false) sets up a stopped nginx: the file is written and the status is checked, but no
// reload follows.
TEST_F(Server, AStoppedServiceGetsItsFileButNoReload) {
    nginx(false);
    const SandboxRun r = run("gavrel -s nginx");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
    EXPECT_THAT(box.calls(), ElementsAre("hestorn --show", "quelmrc nginx exists", "quelmrc nginx status"));
}

TEST_F(Server, ASecondIdenticalRunRewritesAndReloadsNothing) {
    nginx();
    // Inode number and modification time: the same pair before and after means the file was
    // neither replaced nor rewritten.
    const std::string stat = "stat -c '%i %y' " + kNginx;
    // The call log is truncated between the two runs, so the calls checked are the second run's
    // alone: the panel tool and no quelmrc.
    const SandboxRun r = run("gavrel -s nginx || exit 9\n" + stat +
                             R"( > "$SANDBOX_DIR/before")"
                             "\n" +
                             R"(: > "$SANDBOX_DIR/calls.log")"
                             "\ngavrel -s nginx\nrc=$?\n" +
                             stat +
                             R"( > "$SANDBOX_DIR/after")"
                             "\n(exit $rc)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("before"), box.read("after"));
    EXPECT_THAT(box.calls(), ElementsAre("hestorn --show"));
}

// Each pass keeps its own services and values; Apache's protocols get the '+' prefix, and the
// second pass's calls follow the first's.
TEST_F(Server, PassesSeparatedByDashesRunInTurn) {
    nginx().apache();
    const SandboxRun r = run("gavrel -s nginx -p TLSv1.2 -c HIGH -- -s apache -p TLSv1.1 -c MEDIUM");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.2", "HIGH"));
    EXPECT_EQ(content(kApache), apacheLines("+TLSv1.1", "MEDIUM"));
    EXPECT_THAT(box.calls(), ElementsAre("quelmrc nginx exists", "quelmrc nginx status", "quelmrc nginx reload",
                                         "quelmrc httpd exists", "quelmrc httpd status", "quelmrc httpd reload"));
}

// A run that must change nothing; the defaults give the panel-wide output, a successful panel tool
// and no extra setup.
struct RefusalCase {
    const char* name;
    std::string args;
    int status;
    std::string err;
    std::string show = kPanelWide; ///< what the panel tool prints
    int showStatus = 0;
    std::string setup = "";
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusals : public Server, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ChangeNothing) {
    const RefusalCase& c = GetParam();
    nginx();
    // The panel tool prints show and exits with showStatus.
    box.hestorn(c.show, c.showStatus);
    if (!c.setup.empty()) box.setup(c.setup);
    const SandboxRun r = run("gavrel " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    // No service file and no custom file may appear, and no control tool may be called.
    EXPECT_FALSE(exists(kNginx));
    EXPECT_FALSE(exists(kKorrin));
    EXPECT_FALSE(exists(kNginxCustom));
    EXPECT_THAT(box.calls(), Not(Contains(HasSubstr("quelmrc"))));
}

// The rule quoted in every invalid-name error.
const std::string kNames = "only letters, digits and ! + - . = @ _ , may appear in a name.\n";

// Usage errors exit 2 with the help hint. A failing panel tool passes on its own status, 5 here,
// and one that cannot start gives 3. FailingPassStopsTheNext shows that a failed pass stops the
// later ones. Mixed protocol words are reported joined by colons. A form feed stays inside a name
// instead of ending the line, and an empty ciphers value is not filled from the next line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"UnknownService", "-s bogus", 2,
                    std::string("ERROR: No supported services supplied.\n") + kHelpHint},
        RefusalCase{"NotInstalledService", "-s postfix", 2,
                    std::string("ERROR: No supported services supplied.\n") + kHelpHint},
        RefusalCase{"FailingPassStopsTheNext", "-s bogus -- -s nginx", 2,
                    std::string("ERROR: No supported services supplied.\n") + kHelpHint},
        RefusalCase{"CustomWithNoCustom", "-s nginx -C -f", 2,
                    std::string("ERROR: The options '--custom' and '--no-custom' cannot be specified together.\n") +
                        kHelpHint},
        RefusalCase{"UnsupportedProtocol", "-s nginx -p TLSv1.3", 2,
                    std::string("ERROR: No supported protocols supplied.\n") + kHelpHint},
        RefusalCase{"MixedProtocols", "-s nginx -p TLSv1.2 '!SSLv3'", 2,
                    std::string("ERROR: Illegal mix of certificate and disable(!) protocols in 'TLSv1.2:!SSLv3'.\n") +
                        kHelpHint},
        RefusalCase{"UnfitCipherGiven", "-s nginx -c 'HIGH;$(reboot)'", 2,
                    "ERROR: Invalid name 'HIGH;$(reboot)' in the value of the option '--ciphers': " + kNames +
                        kHelpHint},
        RefusalCase{"UnfitCipherFromThePanel", "-s nginx", 2,
                    "ERROR: Invalid name 'HIGH\"' in the value of the option '--ciphers' printed by "
                    "/usr/local/qlm/bin/hestorn --show: " +
                        kNames + kHelpHint,
                    "ssl-protocols: TLSv1.2\nssl-ciphers: HIGH\"\n"},
        RefusalCase{"FormFeedInAPanelValueIsNoLineEnd", "-s nginx", 2,
                    "ERROR: Invalid name 'HIGH\fevil' in the value of the option '--ciphers' printed by "
                    "/usr/local/qlm/bin/hestorn --show: " +
                        kNames + kHelpHint,
                    "ssl-protocols: TLSv1.2\nssl-ciphers: HIGH\fevil\n"},
        RefusalCase{"EmptyPanelCiphersDoNotTakeTheNextLine", "-s nginx", 2,
                    std::string("ERROR: No supported ciphers supplied.\n") + kHelpHint,
                    "ssl-protocols: TLSv1.2\nssl-ciphers:\nHIGH\n"},
        RefusalCase{"NoPanelProtocols", "-s nginx", 2,
                    std::string("ERROR: No supported protocols supplied.\n") + kHelpHint, "ssl-ciphers: HIGH\n"},
        RefusalCase{"PanelToolFails", "-s nginx", 5, "ERROR: /usr/local/qlm/bin/hestorn exit with error_code 5.\n",
                    kPanelWide, 5},
        RefusalCase{"PanelToolMissing", "-s nginx", 3,
                    "ERROR: failed on execve('/usr/local/qlm/bin/hestorn', ...): No such file or directory\n",
                    kPanelWide, 0, "rm /usr/local/qlm/bin/hestorn"}),
    [](const auto& info) { return std::string(info.param.name); });

/// What another user makes in /run/lock (open to all, 1777) before root's
/// first run, where the lock directory once was.
struct PlantedLock {
    const char* name;
    const char* setup; ///< bash, in /run/lock, which holds their directory "theirs"
};

void PrintTo(const PlantedLock& c, std::ostream* out) { *out << c.name; }

class PlantedLocks : public Server, public ::testing::WithParamInterface<PlantedLock> {};

// Before the run, /run/lock is open to all and holds a directory owned by uid 1000; the gavrel
// entry planted there, a directory or a link, must not be used.
TEST_P(PlantedLocks, StopNoRun) {
    nginx();
    box.setup(std::string("mkdir -m 1777 /run/lock && cd /run/lock && mkdir theirs && chown 1000 theirs && ") +
              GetParam().setup);
    const SandboxRun r = run("gavrel --services nginx || exit\n"
                             "stat -c '%F %a %u' /run/gavrel\n"
                             "ls -A /run/gavrel /run/lock/theirs\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The tool uses its own /run/gavrel, owned by uid 0 with mode 700, and leaves it empty; it
    // puts nothing in the other user's directory.
    EXPECT_EQ(r.out, "directory 700 0\n/run/gavrel:\n\n/run/lock/theirs:\n");
    EXPECT_EQ(content(kNginx), nginxLines("TLSv1.1 TLSv1.2", "HIGH:!aNULL"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLocks,
                         ::testing::Values(PlantedLock{"Directory", "mkdir gavrel && chown 1000 gavrel"},
                                           PlantedLock{"Link", "ln -s theirs gavrel && chown -h 1000 gavrel"}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A write that the file size limit stops, by the tool or by the openssl
/// dhparam it runs.
struct OversizedWrite {
    const char* name;
    const char* setup; ///< bash before the run
    const char* args;  ///< the tool's arguments
    const char* file;  ///< the file that would have been written
    const char* error; ///< part of what the run says, naming the file
};

void PrintTo(const OversizedWrite& c, std::ostream* out) { *out << c.name; }

class OversizedWrites : public Server, public ::testing::WithParamInterface<OversizedWrite> {};

/// Exit status 1 and a message, no temporary file or lock left, the file as
/// it was: the run is not killed by the limit's signal. The limit is 1 KiB,
/// more than the fakes' call log grows to.
TEST_P(OversizedWrites, FailLikeAnyFailedWrite) {
    const OversizedWrite& c = GetParam();
    nginx().openssl();
    box.setup(c.setup);
    const std::string file = c.file;
    // The limit holds for the tool and what it starts; its messages go
    // through a pipe, which has none.
    const SandboxRun r = run("cp " + file + " /root/before\n(ulimit -f 1; gavrel -v " + c.args +
                             ") 2>&1 | cat >&2\n"
                             "rc=${PIPESTATUS[0]}\n"
                             "cmp -s /root/before " +
                             file + " && echo same\nls -A $(dirname " + file + ") | grep -vxF $(basename " + file +
                             ")\nls -A /run/gavrel\n(exit $rc)");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(c.error));
    EXPECT_EQ(r.out, "same\n");
}

// The 200 comment lines come to 3092 bytes, over the 1024-byte limit, so rewriting the
// configuration fails with File too large. In the second case, parameters cut short by the limit
// make the run fail and leave OLD in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, OversizedWrites,
    ::testing::Values(
        OversizedWrite{"Configuration",
                       "for i in $(seq 200); do echo \"# kept line $i\"; done > /etc/nginx/conf.d/ssl.conf",
                       "-s nginx -p TLSv1.2 -c HIGH", "/etc/nginx/conf.d/ssl.conf",
                       "'/etc/nginx/conf.d/ssl.conf': File too large.\n"},
        // Parameters of 8192 bits take more than 1 KiB.
        OversizedWrite{"DhParameters", "mkdir -p /usr/local/qlm/etc && echo OLD > /usr/local/qlm/etc/dhparams8192.pem",
                       "--strong-dh --dhparams-size 8192 --regenerate-dhparams -s nginx "
                       "--skip-ciphers-protocols -p TLSv1.2 -c HIGH",
                       "/usr/local/qlm/etc/dhparams8192.pem",
                       "ERROR: openssl dhparam wrote no complete DH parameters for "
                       "'/usr/local/qlm/etc/dhparams8192.pem'.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help prints the top-level commands and options and exits 0 without calling any tool or writing
// a file.
TEST_F(Server, HelpListsTheCommandsWithoutRunningAnything) {
    nginx();
    const SandboxRun r = run("gavrel --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* text :
         {"gavrel", "Show commands", "Configure commands", "-l [ --show-custom ]", "-a [ --set ]",
          "-t [ --certificate ]", "-D [ --strong-dh ]", "-T [ --disable-tls-compression ]", "-v [ --verbose ]"})
        EXPECT_THAT(r.out, HasSubstr(text));
    EXPECT_THAT(box.calls(), IsEmpty());
    EXPECT_FALSE(exists(kNginx));
}

// Help after --set lists that command's own options; nothing is configured.
TEST_F(Server, HelpOfTheSetCommandListsItsOptions) {
    const SandboxRun r = run("gavrel --set --help");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* text :
         {"Set protocols and ciphers.", "--skip-ciphers-protocols", "-s [ --services ] SERVICES",
          "-c [ --ciphers ] CIPHERS", "-p [ --protocols ] PROTOCOLS", "-C [ --custom ]", "-f [ --no-custom ]"})
        EXPECT_THAT(r.out, HasSubstr(text));
    EXPECT_FALSE(exists(kKorrin));
}

} // namespace
