#include "gavrel/CertificateCommand.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/process/exception.hpp>
#include <boost/program_options/errors.hpp>
#include <gmock/gmock.h>

#include "gavrel/CommandTableTest.hpp"
#include "gavrel/SavedPath.hpp"
#include "gavrel/ServerTest.hpp"

namespace fs = std::filesystem;
using quelm::test::namesIn;
using quelm::test::readFile;
using quelm::test::writeFile;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using ::testing::IsSupersetOf;
using ::testing::MatchesRegex;
using Strings = std::vector<std::string>;

namespace {

/// Two unrelated certificate and key pairs made once with the real openssl,
/// a file holding the first certificate with its key, and a CA chain.
class CertificateTest : public quelm::test::CommandTableTest {
protected:
    static void SetUpTestSuite() {
        std::string templ = (fs::temp_directory_path() / "gavrel-cert.XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        for (const char* name : {"a", "b"}) {
            const std::string base = (dir / name).string();
            const std::string make = "openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=" + std::string(name) +
                                     " -days 2 -keyout '" + base + ".key' -out '" + base + ".crt' 2>/dev/null";
            ASSERT_EQ(std::system(make.c_str()), 0);
        }
        writeFile(dir / "a.pem", readFile(dir / "a.crt") + readFile(dir / "a.key"));
        writeFile(dir / "chain.pem", "-----BEGIN CERTIFICATE-----\nCHAIN\n-----END CERTIFICATE-----\n");
        writeFile(dir / "empty", "");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string path(const char* name) { return (dir / name).string(); }

    static fs::path dir;
    quelm::test::SavedPath savedPath;
};

fs::path CertificateTest::dir;

TEST_F(CertificateTest, DigestsOfAPairMatchAndOthersDiffer) {
    const std::string certificate = getModulusDigest("x509", path("a.crt"));
    EXPECT_THAT(certificate, MatchesRegex("MD5\\(stdin\\)= [0-9a-f]{32}\n"));
    EXPECT_EQ(getModulusDigest("rsa", path("a.key")), certificate);
    EXPECT_EQ(getModulusDigest("rsa", path("a.pem")), certificate);
    EXPECT_NE(getModulusDigest("rsa", path("b.key")), certificate);
}

TEST_F(CertificateTest, WithoutAModulusBothDigestsAreOfEmptyInput) {
    const std::string empty = getModulusDigest("x509", path("empty"));
    EXPECT_EQ(empty, "MD5(stdin)= d41d8cd98f00b204e9800998ecf8427e\n");
    EXPECT_EQ(getModulusDigest("rsa", path("chain.pem")), empty);
}

TEST_F(CertificateTest, MissingOpensslIsALaunchError) {
    ::setenv("PATH", path("nowhere").c_str(), 1);
    try {
        getModulusDigest("x509", path("a.crt"));
        FAIL() << "no error";
    } catch (const boost::process::process_error& e) {
        EXPECT_STREQ(e.what(), "failed on execve('openssl', ...): No such file or directory");
    }
}

struct FileValue {
    const char* name;
    std::string value;  ///< relative to the test's directory unless empty
    bool valid;
};

void PrintTo(const FileValue& v, std::ostream* out) { *out << v.name; }

class FileValues : public CertificateTest, public ::testing::WithParamInterface<FileValue> {};

TEST_P(FileValues, AreRegularFilesOrNothing) {
    fs::create_symlink(path("a.crt"), dir / "link");
    fs::create_symlink(path("gone"), dir / "dangling");
    const FileValue& v = GetParam();
    const std::string value = v.value.empty() || v.value[0] == '/' ? v.value : path(v.value.c_str());
    for (const quelm::option::TypedOption<std::string>* option :
         {&table.config.certificate.cert, &table.config.certificate.private_key, &table.config.certificate.ca_chain}) {
        const std::string name = quelm::option::detail::optionSwitchName(*option);
        try {
            EXPECT_TRUE(validateIsFile(*option, value));
            EXPECT_TRUE(v.valid) << name;
        } catch (const boost::program_options::error& e) {
            EXPECT_FALSE(v.valid) << name;
            EXPECT_EQ(e.what(), "Bad value for the option '" + name + "': '" + value + "' isn't a file.");
        }
    }
    fs::remove(dir / "link");
    fs::remove(dir / "dangling");
}

INSTANTIATE_TEST_SUITE_P(Values, FileValues,
                         ::testing::Values(FileValue{"Empty", "", true}, FileValue{"RegularFile", "a.crt", true},
                                           FileValue{"LinkToAFile", "link", true},
                                           FileValue{"Missing", "gone", false},
                                           FileValue{"Directory", ".", false},
                                           FileValue{"DanglingLink", "dangling", false},
                                           FileValue{"Device", "/dev/null", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateTest, ADirectoryAsCertificateEndsThePassBeforeAnyCommand) {
    EXPECT_EQ(run({"-t", "-z", dir.string(), "-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH"}),
              "Bad value for the option '--cert': '" + dir.string() + "' isn't a file.");
    EXPECT_TRUE(journal.empty());
}

TEST_F(CertificateTest, FilesAreCopiedByteForByte) {
    const std::string binary("line\r\n\0\xff no line feed at the end", 33);
    for (const std::string& content : {std::string(), binary, std::string(20000, 'x') + "end"}) {
        writeFile(dir / "in", content);
        std::ostringstream out;
        out << "before|";
        EXPECT_TRUE(copyFileToStream(out, path("in")));
        EXPECT_EQ(out.str(), "before|" + content);
    }
    fs::remove(dir / "in");
}

TEST_F(CertificateTest, AnEmptyPathCopiesNothingAndAnUnreadableFileFails) {
    std::ostringstream out;
    EXPECT_TRUE(copyFileToStream(out, ""));
    EXPECT_FALSE(copyFileToStream(out, path("gone")));
    // Opens, but fails on the first read.
    EXPECT_FALSE(copyFileToStream(out, dir.string()));
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(log.lines(), ElementsAreArray(Strings{"ERROR: Can not read the file '" + path("gone") + "'.",
                                                      "ERROR: Can not read the file '" + dir.string() + "'."}));
}

TEST_F(CertificateTest, WithoutACertificateTheServicesGetTheirDefaultAndNoProgramRuns) {
    ::setenv("PATH", path("nowhere").c_str(), 1);
    EXPECT_EQ(run({"-t", "-k", path("b.key"), "-r", path("chain.pem"), "-s", "t-beta", "t-alpha",
                   "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH"}),
              "");
    EXPECT_THAT(journal, ElementsAreArray({"t-alpha certificate default", "t-beta certificate default",
                                           "t-alpha commit", "t-beta commit"}));
    EXPECT_THAT(log.lines(), IsSupersetOf({"DEBUG: Install SSL certificate.", "DEBUG: => t-alpha."}));
}

struct Pair {
    const char* name;
    Strings files;        ///< cert, private-key, ca-chain
    Strings combined;     ///< the files whose bytes each service receives
};

void PrintTo(const Pair& p, std::ostream* out) { *out << p.name; }

class MatchingPairs : public CertificateTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(MatchingPairs, GoToEveryServiceInOnePrivateFileThatIsRemovedAfterwards) {
    const Pair& p = GetParam();
    const Strings before = namesIn(dir);
    Strings args{"-t", "-s", "t-alpha", "t-beta", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH"};
    const char* const switches[] = {"-z", "-k", "-r"};
    for (std::size_t i = 0; i < p.files.size(); ++i) {
        if (p.files[i].empty()) continue;
        args.push_back(switches[i]);
        args.push_back(path(p.files[i].c_str()));
    }
    EXPECT_EQ(run(args), "");

    std::string combined;
    for (const std::string& file : p.combined) combined += readFile(dir / file);
    EXPECT_THAT(journal, ElementsAreArray(Strings{"t-alpha certificate " + combined, "t-beta certificate " + combined,
                                                  "t-alpha commit", "t-beta commit"}));
    EXPECT_EQ(alpha.certificatePath, beta.certificatePath);
    EXPECT_THAT(alpha.certificatePath, MatchesRegex(path(p.files[0].c_str()) + "\\.[A-Za-z0-9]{6}"));
    EXPECT_EQ(alpha.certificateMode, 0600u);
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_EQ(quelm::testing::exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MatchingPairs,
    ::testing::Values(Pair{"CertificateKeyAndChain", {"a.crt", "a.key", "chain.pem"}, {"a.crt", "a.key", "chain.pem"}},
                      Pair{"KeyInsideTheCertificateFile", {"a.pem"}, {"a.pem"}},
                      Pair{"EmptyChainAddsNothing", {"a.pem", "", "empty"}, {"a.pem"}}),
    [](const auto& info) { return std::string(info.param.name); });

/// A link on the way could be turned to another directory before the modules
/// read the file, so the file is named by its directory's real path.
TEST_F(CertificateTest, ACertificateReachedThroughALinkIsCombinedInItsRealDirectory) {
    const fs::path link = dir / "link";
    fs::create_directory_symlink(".", link);
    EXPECT_EQ(run({"-t", "-s", "t-alpha", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH", "-z",
                   (link / "a.pem").string()}),
              "");
    EXPECT_THAT(alpha.certificatePath, MatchesRegex(path("a.pem") + "\\.[A-Za-z0-9]{6}"));
    EXPECT_THAT(journal, Contains("t-alpha certificate " + readFile(dir / "a.pem")));
    fs::remove(link);
}

/// Names in /tmp that start with `prefix`.
std::set<std::string> inTmp(const std::string& prefix) {
    std::set<std::string> names;
    for (const std::string& name : namesIn("/tmp"))
        if (name.rfind(prefix, 0) == 0) names.insert(name);
    return names;
}

/// Others could swap the entries of a directory that is not root's alone, so
/// the combined file goes to /tmp instead, and is removed from there too.
TEST_F(CertificateTest, ACertificateInADirectoryOthersControlIsCombinedInTmp) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
    const struct {
        const char* name;
        fs::perms mode;
        uid_t owner;
    } cases[] = {{"writable by others", static_cast<fs::perms>(0777), 0},
                 {"writable by the group", static_cast<fs::perms>(0775), 0},
                 {"owned by another user", static_cast<fs::perms>(0755), 1234}};
    // The cert's name is unique to this run, so its leftovers in /tmp would show.
    const std::string name = dir.filename().string() + ".pem";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path open = dir / "open";
        fs::create_directory(open);
        fs::copy_file(dir / "a.pem", open / name);
        fs::permissions(open, c.mode);
        ASSERT_EQ(::chown(open.c_str(), c.owner, 0), 0);
        journal.clear();
        EXPECT_EQ(run({"-t", "-s", "t-alpha", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH", "-z",
                       (open / name).string()}),
                  "");
        EXPECT_THAT(journal, ElementsAreArray(Strings{"t-alpha certificate " + readFile(dir / "a.pem"),
                                                      "t-alpha commit"}));
        EXPECT_THAT(alpha.certificatePath, MatchesRegex("/tmp/" + name + "\\.[A-Za-z0-9]{6}"));
        EXPECT_EQ(alpha.certificateMode, 0600u);
        EXPECT_EQ(namesIn(open), Strings{name});
        EXPECT_THAT(inTmp(name), ::testing::IsEmpty());
        fs::remove_all(open);
    }
}

struct Refusal {
    const char* name;
    Strings args;
    std::string error;   ///< the one ERROR record
    bool noOpenssl = false;
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class Refusals : public CertificateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreLoggedAndTouchNoServiceButTheRunGoesOn) {
    const Refusal& r = GetParam();
    if (r.noOpenssl) ::setenv("PATH", path("nowhere").c_str(), 1);
    const Strings before = namesIn(dir);
    Strings args{"-t", "-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH"};
    for (const std::string& arg : r.args) args.push_back(arg[0] == '-' || arg[0] == '/' ? arg : path(arg.c_str()));
    EXPECT_EQ(run(args), "");
    // Only the set command that follows reaches the service.
    EXPECT_THAT(journal, ElementsAreArray({"t-alpha set TLSv1.2 / HIGH", "t-alpha commit"}));
    Strings errors;
    for (const std::string& line : log.lines())
        if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
    EXPECT_THAT(errors, ElementsAreArray(Strings{"ERROR: " + r.error}));
    EXPECT_EQ(quelm::testing::exitCode(), 0);
    EXPECT_EQ(namesIn(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"KeyOfAnotherPair", {"-z", "a.crt", "-k", "b.key"}, "A pair certificate + private key is not valid."},
        Refusal{"CertificateFileWithoutItsKey", {"-z", "a.crt"}, "A pair certificate + private key is not valid."},
        Refusal{"OpensslMissing", {"-z", "a.pem"}, "failed on execve('openssl', ...): No such file or directory",
                true},
        // Neither holds a modulus, so they pass as a pair; nothing can be created there.
        Refusal{"NoRoomBesideTheCertificate", {"-z", "/proc/version"},
                "Can not create an unique name for the certificate."}),
    [](const auto& info) { return std::string(info.param.name); });

/// A mail server in the sandbox with every service whose module manages
/// certificates, the openssl wrapper first in PATH, two unrelated pairs made
/// by the real openssl in /root/certs, and a CA chain.
class MailServer : public quelm::test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        box.service("dovecot", true, true).service("postfix", true, true).service("qmail", true, true);
        for (const char* daemon : {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"})
            box.service(daemon, true, true);
        box.setup(std::string(quelm::test::kLocalAccounts) +
                  "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd\n"
                  "echo 'qmail:x:2002:' >> /etc/group\n"
                  "mkdir -p /var/qmail/bin /var/qmail/control /etc/dovecot/conf.d /etc/dovecot/private "
                  "/etc/courier-imap /etc/postfix /root/certs\n"
                  "touch /var/qmail/bin/qmail-start /etc/dovecot/dovecot.conf /etc/courier-imap/imapd\n"
                  "install_fake postconf /usr/sbin/postconf\n"
                  "for n in site other; do /usr/bin/openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=$n "
                  "-days 2 -keyout /root/certs/$n.key -out /root/certs/$n.crt 2>/dev/null; done\n"
                  "printf 'CHAIN\\n' > /root/certs/chain.pem\n");
        for (const char* path : {kDovecot, kPostfix, kCourier, kQmail, kDovecotConfig, kCourierConfig,
                                 "/root/certs/site.crt", "/root/certs/site.key", "/root/certs/chain.pem"})
            keep(path);
        openssl().list("/root/certs");
    }

    /// Runs gavrel with `args` from `dir`.
    quelm::test::SandboxRun tool(const std::string& args, const std::string& dir = "/") {
        return run("cd " + dir + "\ngavrel " + args);
    }

    static constexpr const char* kDovecot = "/etc/dovecot/private/dovecot.pem";
    static constexpr const char* kPostfix = "/etc/postfix/postfix.pem";
    static constexpr const char* kCourier = "/etc/courier-imap/courier.pem";
    static constexpr const char* kQmail = "/var/qmail/control/servercert.pem";
    static constexpr const char* kDovecotConfig = "/etc/dovecot/conf.d/11-quelm-security-ssl.conf";
    static constexpr const char* kCourierConfig = "/etc/courier-imap/imapd-ssl";
    const std::string kServices = " -s dovecot postfix courier qmail korrin --skip-ciphers-protocols";
};

TEST_F(MailServer, AMatchingPairGoesToEveryModuleThatManagesCertificates) {
    const quelm::test::SandboxRun r =
        tool("-v -t -z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/chain.pem" + kServices);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("ERROR")));
    const std::string combined = content("/root/certs/site.crt") + content("/root/certs/site.key") + "CHAIN\n";
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
    for (const char* path : {kDovecot, kPostfix, kCourier}) EXPECT_EQ(mode(path), "600\n") << path;
    EXPECT_EQ(mode(kQmail), "640\n");
    // The panel's web server does not manage certificates and only says so.
    EXPECT_THAT(r.err, HasSubstr("DEBUG: => korrin.\nDEBUG: ===> at the moment, SSL certificate management is "
                                 "not supported.\n"));
    // The two programs of each pipeline start together, in either order.
    EXPECT_THAT(callsOf("openssl"),
                UnorderedElementsAreArray({"openssl x509 -noout -modulus -in /root/certs/site.crt", "openssl md5",
                                  "openssl rsa -noout -modulus -in /root/certs/site.key", "openssl md5"}));
    EXPECT_THAT(callsOf("postconf"), Contains("postconf -e smtpd_tls_cert_file=/etc/postfix/postfix.pem"));
    for (const char* service : {"courier-imapd", "dovecot", "postfix", "qmail"})
        EXPECT_THAT(box.calls(), Contains(std::string("quelmrc ") + service + " reload"));
    EXPECT_EQ(listing("/root/certs"), "chain.pem\nother.crt\nother.key\nsite.crt\nsite.key\n");
}

TEST_F(MailServer, ARelativeCertificateHoldingItsKeyIsCombinedBesideIt) {
    box.setup("cat /root/certs/site.crt /root/certs/site.key > /root/certs/both.pem");
    keep("/root/certs/both.pem");
    const quelm::test::SandboxRun r = tool("-t -z certs/both.pem -s dovecot --skip-ciphers-protocols", "/root");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(content(kDovecot), content("/root/certs/both.pem"));
    EXPECT_THAT(callsOf("openssl"),
                UnorderedElementsAreArray({"openssl x509 -noout -modulus -in certs/both.pem", "openssl md5",
                                           "openssl rsa -noout -modulus -in certs/both.pem", "openssl md5"}));
    EXPECT_EQ(listing("/root/certs"), "both.pem\nchain.pem\nother.crt\nother.key\nsite.crt\nsite.key\n");
}

TEST_F(MailServer, ACertificateInADirectoryOthersMayWriteStillReachesEveryModule) {
    // The name is unique to this box, so a leftover in the shared /tmp would show.
    box.setup("mkdir -m 0777 /root/open\n"
              "cp /root/certs/site.crt \"/root/open/$(basename \"$SANDBOX_DIR\").crt\"\n");
    list("/root/open");
    const quelm::test::SandboxRun r =
        run("n=$(basename \"$SANDBOX_DIR\")\n"
            "gavrel -t -z \"/root/open/$n.crt\" -k /root/certs/site.key" + kServices + "\n"
            "rc=$?\n"
            "ls -A /tmp | grep -F \"$n.crt\" > \"$SANDBOX_DIR/left\"\n"
            "(exit $rc)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string combined = content("/root/certs/site.crt") + content("/root/certs/site.key");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
    EXPECT_EQ(listing("/root/open"), box.dir().filename().string() + ".crt\n");
    EXPECT_EQ(box.read("left"), "");
}

TEST_F(MailServer, WithoutACertificateEveryServiceGoesBackToItsDefault) {
    const quelm::test::SandboxRun r = tool("-t -k /root/certs/other.key -r /root/certs/chain.pem" + kServices);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(callsOf("openssl"), ElementsAreArray(Strings{}));
    EXPECT_THAT(content(kDovecotConfig), HasSubstr("ssl_cert=</etc/dovecot/private/ssl-cert-and-key.pem\n"));
    EXPECT_THAT(content(kCourierConfig), HasSubstr("TLS_CERTFILE=/usr/share/imapd.pem\n"));
    EXPECT_THAT(callsOf("postconf"), Contains("postconf -e smtpd_tls_cert_file=/etc/postfix/postfix_default.pem"));
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_FALSE(exists(path)) << path;
    EXPECT_THAT(box.calls(), Contains("quelmrc dovecot reload"));
}

TEST_F(MailServer, AFullDiskLeavesNoPartOfTheCombinedFile) {
    // Room for the certificate and key beside which the combined file goes, not for the chain.
    box.setup("mkdir /root/small && mount -t tmpfs -o size=12k,mode=0755 small /root/small\n"
              "cp /root/certs/site.crt /root/certs/site.key /root/small/\n"
              "head -c 65536 /dev/zero | tr '\\0' x > /root/certs/big.pem");
    list("/root/small");
    const quelm::test::SandboxRun r =
        tool("-t -z /root/small/site.crt -k /root/small/site.key -r /root/certs/big.pem" + kServices);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "ERROR: Can not write the temporary file to the disk.\n");
    EXPECT_EQ(listing("/root/small"), "site.crt\nsite.key\n");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_FALSE(exists(path)) << path;
    EXPECT_THAT(box.calls(), Not(Contains(HasSubstr(" reload"))));
}

struct Refused {
    const char* name;
    std::string args;
    int status;
    std::string err;
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }

class RefusedCertificates : public MailServer, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedCertificates, TouchNoService) {
    const Refused& c = GetParam();
    const quelm::test::SandboxRun r = tool("-t " + c.args + kServices);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail, kDovecotConfig, kCourierConfig})
        EXPECT_FALSE(exists(path)) << path;
    EXPECT_THAT(callsOf("postconf"), Not(Contains(HasSubstr("postconf -e"))));
    EXPECT_THAT(box.calls(), Not(Contains(HasSubstr(" reload"))));
    EXPECT_EQ(listing("/root/certs"), "chain.pem\nother.crt\nother.key\nsite.crt\nsite.key\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCertificates,
    ::testing::Values(Refused{"KeyOfAnotherPair", "-z /root/certs/site.crt -k /root/certs/other.key", 0,
                              "ERROR: A pair certificate + private key is not valid.\n"},
                      Refused{"DirectoryAsCertificate", "-z /root/certs -k /root/certs/site.key", 2,
                              "ERROR: Bad value for the option '--cert': '/root/certs' isn't a file.\n"
                              "Run gavrel --help to view help.\n"},
                      Refused{"MissingChain", "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/gone.pem", 2,
                              "ERROR: Bad value for the option '--ca-chain': '/root/certs/gone.pem' isn't a file.\n"
                              "Run gavrel --help to view help.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
