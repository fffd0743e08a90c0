#include "gavrel/StrongDhCommand.hpp"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <boost/algorithm/string/replace.hpp>
#include <gmock/gmock.h>

#include "gavrel/testing/CommandTableTest.hpp"
#include "gavrel/testing/SavedPath.hpp"
#include "gavrel/testing/ServerTest.hpp"
#include "log/testing/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace fs = std::filesystem;
using quelm::test::readFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

/// A stand-in for "openssl dhparam SIZE" first in PATH; any other call goes
/// to the openssl after it. It records its arguments, writes the first line
/// of its output as the real one would, then, as bin/how says, fails, dies of
/// a signal, stops there but reports success (as the real one does on a full
/// disk), or completes its output with the group of RFC 7919 of that size.
const char* const kFakeOpenssl = R"(#!/bin/sh
if [ "$1 $#" != "dhparam 2" ]; then PATH=${PATH#*:}; exec openssl "$@"; fi
here=$(dirname "$0")
echo "$*" >> "$here/calls"
printf 'PARAMETERS %s\n' "$2"
case $(cat "$here/how" 2>/dev/null) in
    fail) exit 3 ;;
    signal) kill -TERM $$ ;;
    empty) exit 0 ;;
esac
PATH=${PATH#*:} openssl genpkey -genparam -algorithm DH -pkeyopt "group:ffdhe$2" 2>/dev/null
)";

/// What openssl prints for `args`.
std::string opensslOutput(const std::string& args) {
    std::string out;
    FILE* pipe = ::popen(("openssl " + args + " 2>/dev/null").c_str(), "r");
    for (int c; pipe && (c = std::fgetc(pipe)) != EOF;) out.push_back(static_cast<char>(c));
    if (pipe) ::pclose(pipe);
    return out;
}

/// The group of RFC 7919 of `size` bits (2048, 3072, 4096, 6144 or 8192) as
/// openssl writes it: parameters of that size, made at once.
std::string namedGroup(unsigned size) {
    return opensslOutput("genpkey -genparam -algorithm DH -pkeyopt group:ffdhe" + std::to_string(size));
}

/// What the stand-in writes for `size` bits.
std::string fakeParams(unsigned size) { return "PARAMETERS " + std::to_string(size) + "\n" + namedGroup(size); }

struct Generation {
    const char* name;
    std::string how;                ///< what the fake does; "missing": there is no openssl
    std::string before;             ///< what stands at the target: "file", "dir", "no dir" or nothing
    bool runs;                      ///< whether openssl runs
    std::string error;              ///< the error's text, "" for success; %1% is the target
    std::string after;              ///< the target's content afterwards
    std::vector<std::string> names; ///< the directory afterwards
};

void PrintTo(const Generation& g, std::ostream* out) { *out << g.name; }

class DhGeneration : public ::testing::TestWithParam<Generation> {
protected:
    void SetUp() override {
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "openssl") << kFakeOpenssl;
        fs::permissions(dir / "bin" / "openssl", fs::perms::owner_all);
    }

    quelm::test::TempDir temp;
    const fs::path dir = temp.path("");
    quelm::test::SavedPath savedPath;
    quelm::test::LogCapture log;
};

TEST_P(DhGeneration, ReplacesTheTargetOnlyWithCompleteParameters) {
    const Generation& g = GetParam();
    const fs::path etc = dir / "etc";
    const std::string target = (etc / "dhparams4096.pem").string();
    const std::string bin = (dir / "bin").string();
    ::setenv("PATH", g.how == "missing" ? (dir / "nowhere").c_str() : (bin + ":" + savedPath.value()).c_str(), 1);
    std::ofstream(dir / "bin" / "how") << g.how;
    if (g.before != "no dir") fs::create_directory(etc);
    if (g.before == "file") {
        std::ofstream(target) << "OLD\n";
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    } else if (g.before == "dir") {
        fs::create_directory(target);
    }

    std::string error;
    try {
        generateDhParams(target, 4096);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, boost::algorithm::replace_all_copy(g.error, "%1%", target));
    EXPECT_EQ(readFile(dir / "bin" / "calls"), g.runs ? "dhparam 4096\n" : "");
    EXPECT_EQ(readFile(target), g.after);
    if (g.error.empty()) {
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
    // Nothing is left beside the target.
    EXPECT_EQ(fs::exists(etc) ? quelm::test::namesIn(etc) : std::vector<std::string>{}, g.names);
    EXPECT_THAT(log.lines(), ElementsAre("DEBUG: Generate DH parameters."));
}

const std::vector<std::string> kTarget{"dhparams4096.pem"};

INSTANTIATE_TEST_SUITE_P(
    Cases, DhGeneration,
    ::testing::Values(Generation{"NewFile", "", "", true, "", fakeParams(4096), kTarget},
                      Generation{"ReplacesAnOldFile", "", "file", true, "", fakeParams(4096), kTarget},
                      Generation{"FailureKeepsTheOldFile", "fail", "file", true, "openssl exit with error_code 3.",
                                 "OLD\n", kTarget},
                      Generation{"SignalKeepsTheOldFile", "signal", "file", true,
                                 "process terminated due to receipt of a signal: Success", "OLD\n", kTarget},
                      Generation{"IncompleteOutputKeepsTheOldFile", "empty", "file", true,
                                 "openssl dhparam wrote no complete DH parameters for '%1%'.", "OLD\n", kTarget},
                      Generation{"FailureLeavesNoFile", "fail", "", true, "openssl exit with error_code 3.", "", {}},
                      Generation{"MissingOpensslKeepsTheOldFile", "missing", "file", false,
                                 "failed on execve('openssl', ...): No such file or directory", "OLD\n", kTarget},
                      Generation{"DirectoryInTheWayIsRefusedFirst", "", "dir", false,
                                 "Can not write the file '%1%': Is a directory.", "", kTarget},
                      Generation{"MissingDirectory",
                                 "",
                                 "no dir",
                                 false,
                                 "Can not create temporary file for '%1%': No such file or directory.",
                                 "",
                                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

class DhParamsSize : public quelm::test::CommandTableTest {};

TEST_F(DhParamsSize, OutsideTheSizesServersAcceptIsACommandLineError) {
    for (unsigned size : {2048u, 3072u, 8192u, 10000u})
        EXPECT_TRUE(validateDhParamsSize(table.config.strong_dh.dhparams_size, size));
    const std::string smaller = "' is smaller than 2048, the smallest size servers accept.";
    const std::string larger = "' is larger than 10000, the largest size servers accept.";
    const std::pair<std::string, std::string> refused[] = {
        {"0", smaller}, {"1024", smaller}, {"2047", smaller}, {"10001", larger}, {"16384", larger}};
    for (const auto& [size, why] : refused) {
        EXPECT_EQ(run({"-D", "--dhparams-size", size, "-s", "t-alpha", "--skip-ciphers-protocols"}),
                  "Bad value for the option '--dhparams-size': '" + size + why);
        EXPECT_THAT(journal, ElementsAre());
    }
}

const std::string kEtc = "/usr/local/qlm/etc/";

/// 2048-bit parameters that were there before; the sandbox's openssl writes
/// the same after another first line.
const std::string kPem = namedGroup(2048);
const std::string kExisting = "EXISTING\n" + kPem;

/// What the sandbox's openssl writes for `size` bits.
std::string generated(unsigned size) { return "DH PARAMETERS " + std::to_string(size) + "\n" + namedGroup(size); }

/// 1024-bit parameters: the group of RFC 2409, generator 2.
const std::string k1024 = "-----BEGIN DH PARAMETERS-----\n"
                          "MIGHAoGBAP//////////yQ/aoiFowjTExmKLgNwc0SkCTgiKZ8x0Agu+pjsTmyJR\n"
                          "Sgh5jjQE3e+VGbPNOkMbMCsKbfJfFDdP4TVtbVHCReSFtXZiXn7G9ExC6aY37WsL\n"
                          "/1y29Aa37e44a/taiZ+lrp8kEXxLH+ZJKGZR7OZTgf//////////AgEC\n"
                          "-----END DH PARAMETERS-----\n";

/// A certificate, as older guides have one in the file of DH parameters.
const std::string kCertificate =
    opensslOutput("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout /dev/null -subj /CN=dh "
                  "-days 2");

/// nginx in the sandbox with the openssl wrapper first in PATH; the panel's
/// parameter directory and its listing come out after each run.
class StrongDh : public quelm::test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        box.setup("mkdir -p " + kEtc);
        nginx().openssl().keep(kEtc + "dhparams2048.pem").keep(kEtc + "dhparams4096.pem").list(kEtc);
    }

    quelm::test::SandboxRun tool(const std::string& args) {
        return run("gavrel " + args + " -s nginx --skip-ciphers-protocols");
    }

    /// The generations: the check of a file runs no program.
    std::vector<std::string> dhparamCalls() const { return callsOf("openssl dhparam"); }
};

struct DhRun {
    const char* name;
    std::optional<std::string> before; ///< the 2048-bit file before, if any
    std::string args;
    unsigned size; ///< the size handed to nginx
    bool generates;
    std::string listing; ///< the parameter directory afterwards
};

void PrintTo(const DhRun& d, std::ostream* out) { *out << d.name; }

class DhRuns : public StrongDh, public ::testing::WithParamInterface<DhRun> {};

TEST_P(DhRuns, HandTheSizeToTheServicesAfterMakingSureTheFileExists) {
    const DhRun& d = GetParam();
    if (d.before) file(kEtc + "dhparams2048.pem", *d.before);
    const quelm::test::SandboxRun r = tool("-v " + d.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path = kEtc + "dhparams" + std::to_string(d.size) + ".pem";
    EXPECT_EQ(content("/etc/nginx/conf.d/ssl.conf"), "ssl_dhparam " + path + ";\n");
    EXPECT_THAT(box.calls(), Contains("quelmrc nginx reload"));
    EXPECT_EQ(listing(kEtc), d.listing);
    if (d.generates) {
        EXPECT_THAT(dhparamCalls(), ElementsAre("openssl dhparam " + std::to_string(d.size)));
        EXPECT_EQ(content(path), generated(d.size));
        EXPECT_EQ(mode(path), "644\n");
        EXPECT_THAT(r.err, HasSubstr("DEBUG: Generate DH parameters.\n"));
    } else {
        EXPECT_THAT(dhparamCalls(), ElementsAre());
        EXPECT_EQ(content(path), d.before.value_or(""));
        EXPECT_THAT(r.err, Not(HasSubstr("Generate DH parameters.")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DhRuns,
    ::testing::Values(DhRun{"ExistingFileIsUsed", kExisting, "-D", 2048, false, "dhparams2048.pem\n"},
                      DhRun{"MissingFileIsGenerated", std::nullopt, "--strong-dh", 2048, true, "dhparams2048.pem\n"},
                      DhRun{"EmptyFileIsGenerated", "", "-D", 2048, true, "dhparams2048.pem\n"},
                      DhRun{"FileWithoutParametersIsGenerated", "OLD\n", "-D", 2048, true, "dhparams2048.pem\n"},
                      // As a Windows tool writes them: OpenSSL reads them.
                      DhRun{"FileWithCrlfLineEndsIsUsed", boost::algorithm::replace_all_copy(kExisting, "\n", "\r\n"),
                            "-D", 2048, false, "dhparams2048.pem\n"},
                      // Complete but for a group OpenSSL refuses to decode.
                      DhRun{"FileWithAPaddingOnlyGroupIsGenerated",
                            boost::algorithm::replace_all_copy(kPem, "\n-----END", "\n====\n-----END"), "-D", 2048,
                            true, "dhparams2048.pem\n"},
                      // Servers at the default security level refuse it as too small.
                      DhRun{"FileOfAnotherSizeIsGenerated", k1024, "-D", 2048, true, "dhparams2048.pem\n"},
                      // Postfix reads the first block only, and ignores the file.
                      DhRun{"FileWithACertificateBeforeTheParametersIsGenerated", kCertificate + kPem, "-D", 2048, true,
                            "dhparams2048.pem\n"},
                      // ProFTPD takes the 1024-bit parameters.
                      DhRun{"FileWithSmallerParametersAfterItsOwnIsGenerated", kPem + k1024, "-D", 2048, true,
                            "dhparams2048.pem\n"},
                      DhRun{"RegenerateReplacesAnExistingFile", kExisting, "-D -G", 2048, true, "dhparams2048.pem\n"},
                      DhRun{"AnotherSizeHasItsOwnFile", kExisting, "-D --dhparams-size 4096", 4096, true,
                            "dhparams2048.pem\ndhparams4096.pem\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DhFailure {
    const char* name;
    std::string state; ///< the fake's state file under openssl/, and its content
    std::string value;
    int status;
    std::string err;
};

void PrintTo(const DhFailure& d, std::ostream* out) { *out << d.name; }

class DhFailures : public StrongDh, public ::testing::WithParamInterface<DhFailure> {};

TEST_P(DhFailures, KeepTheOldFileAndCallNoModule) {
    const DhFailure& d = GetParam();
    file(kEtc + "dhparams2048.pem", "OLD\n");
    if (!d.state.empty()) box.state("openssl/" + d.state, d.value);
    const quelm::test::SandboxRun r = tool("-D -G");
    EXPECT_EQ(r.status, d.status);
    EXPECT_EQ(r.err, d.err);
    EXPECT_EQ(dhparamCalls().size(), 1u);
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), "OLD\n");
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\n");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc nginx reload")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DhFailures,
                         ::testing::Values(DhFailure{"ExitStatusBecomesTheToolsOwn", "dhparam.rc", "5", 5,
                                                     "ERROR: openssl exit with error_code 5.\n"},
                                           DhFailure{
                                               "InterruptedGeneration", "dhparam.signal", "INT", 3,
                                               "ERROR: process terminated due to receipt of a signal: Success\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

/// nginx refuses smaller parameters ("dh key too small") and does not start;
/// with larger ones every DHE handshake fails on every server ("modulus too
/// large"), even with a file of that size in place.
TEST_F(StrongDh, ASizeServersRefuseIsRefusedBeforeAnythingIsGeneratedOrChanged) {
    file(kEtc + "dhparams2048.pem", kExisting);
    const std::pair<std::string, std::string> cases[] = {{"1024", "is smaller than 2048, the smallest"},
                                                         {"16384", "is larger than 10000, the largest"}};
    for (const auto& [size, why] : cases) {
        SCOPED_TRACE(size);
        const quelm::test::SandboxRun r = tool("-D --dhparams-size " + size);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "ERROR: Bad value for the option '--dhparams-size': '" + size + "' " + why +
                             " size servers accept.\nRun gavrel --help to view help.\n");
    }
    EXPECT_THAT(callsOf("openssl"), ElementsAre());
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\n");
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), kExisting);
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc nginx reload")));
}

TEST_F(StrongDh, ADirectoryInPlaceOfTheFileFailsBeforeTheGeneration) {
    box.setup("mkdir " + kEtc + "dhparams2048.pem");
    const quelm::test::SandboxRun r = tool("-D");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Can not write the file '" + kEtc + "dhparams2048.pem': Is a directory.\n");
    EXPECT_THAT(dhparamCalls(), ElementsAre());
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\n");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
}

/// An existing file is judged without openssl, so only a generation needs it.
TEST_F(StrongDh, WithoutOpensslAGoodFileIsUsed) {
    file(kEtc + "dhparams2048.pem", kExisting);
    box.setup("rm /usr/local/sbin/openssl /usr/bin/openssl");
    const quelm::test::SandboxRun r = tool("-D");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), kExisting);
    EXPECT_EQ(content("/etc/nginx/conf.d/ssl.conf"), "ssl_dhparam " + kEtc + "dhparams2048.pem;\n");
    EXPECT_THAT(box.calls(), Contains("quelmrc nginx reload"));
}

/// A file to be regenerated without openssl: the launch error ends the run
/// before any service is touched, and the file stays.
TEST_F(StrongDh, WithoutOpensslAFileOfAnotherSizeIsNeitherUsedNorReplaced) {
    file(kEtc + "dhparams2048.pem", k1024);
    box.setup("rm /usr/local/sbin/openssl /usr/bin/openssl");
    const quelm::test::SandboxRun r = tool("-D");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "ERROR: failed on execve('openssl', ...): No such file or directory\n");
    EXPECT_THAT(callsOf("openssl"), ElementsAre());
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), k1024);
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\n");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc nginx reload")));
}

/// Other software reads the parameters through the link: the file it names
/// gets them, and the link stays.
TEST_F(StrongDh, ALinkedFileIsRegeneratedThroughTheLink) {
    file("/etc/ssl/dh/params.pem", kExisting);
    box.setup("ln -s /etc/ssl/dh/params.pem " + kEtc + "dhparams2048.pem");
    keep("/etc/ssl/dh/params.pem").list("/etc/ssl/dh");
    const quelm::test::SandboxRun r = run("gavrel -D -G -s nginx --skip-ciphers-protocols && stat -c %F " + kEtc +
                                          R"(dhparams2048.pem > "$SANDBOX_DIR/kind")");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(box.read("kind"), "symbolic link\n");
    EXPECT_EQ(content("/etc/ssl/dh/params.pem"), generated(2048));
    EXPECT_EQ(listing("/etc/ssl/dh"), "params.pem\n");
    EXPECT_THAT(dhparamCalls(), ElementsAre("openssl dhparam 2048"));
}

/// A way to the parameter file that someone other than root controls.
struct ForeignWay {
    const char* name;
    std::string setup; ///< bash; /root/dh.pem holds complete parameters
    std::string args;
    std::string why;     ///< the refusal, after the file's name
    bool present = true; ///< whether the parameter file is there
};

void PrintTo(const ForeignWay& c, std::ostream* out) { *out << c.name; }

class ForeignWays : public StrongDh, public ::testing::WithParamInterface<ForeignWay> {};

/// The file is refused before anything of it is read or generated, whatever
/// it holds: openssl never runs, nothing is made, and no service is pointed
/// at it.
TEST_P(ForeignWays, AreRefusedBeforeAnythingIsReadOrGenerated) {
    const ForeignWay& c = GetParam();
    file("/root/dh.pem", kExisting);
    box.setup(c.setup);
    keep("/root/dh.pem").list("/run/gavrel");
    const quelm::test::SandboxRun r = tool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Can not write the file '" + kEtc + "dhparams2048.pem': " + c.why + "\n");
    EXPECT_THAT(callsOf("openssl"), ElementsAre());
    EXPECT_EQ(content("/root/dh.pem"), kExisting);
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), c.present ? kExisting : "");
    EXPECT_EQ(listing(kEtc), c.present ? "dhparams2048.pem\n" : "");
    EXPECT_EQ(listing("/run/gavrel"), "");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc nginx reload")));
}

const std::string kNotRoots = "'/usr/local/qlm/etc' on its way is not owned by root.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignWays,
    ::testing::Values(
        ForeignWay{"UsersDirectory", "cp /root/dh.pem " + kEtc + "dhparams2048.pem && chown 1000 " + kEtc, "-D",
                   kNotRoots},
        ForeignWay{"UsersDirectoryRegenerated", "cp /root/dh.pem " + kEtc + "dhparams2048.pem && chown 1000 " + kEtc,
                   "-D -G", kNotRoots},
        ForeignWay{"UsersEmptyDirectory", "chown 1000 " + kEtc, "-D", kNotRoots, false},
        ForeignWay{"DirectoryItsGroupMayWrite",
                   "cp /root/dh.pem " + kEtc + "dhparams2048.pem && chgrp 1000 " + kEtc + " && chmod 775 " + kEtc, "-D",
                   "'/usr/local/qlm/etc' on its way is writable by group or others."},
        ForeignWay{"DirectoryAUserMayWriteThroughItsAcl",
                   "cp /root/dh.pem " + kEtc + "dhparams2048.pem && chmod 775 " + kEtc + " && setfacl -m u:1000:rwx " +
                       kEtc,
                   "-D", "'/usr/local/qlm/etc' on its way is writable by others through its ACL."},
        ForeignWay{"LinkInAUsersDirectory", "ln -s /root/dh.pem " + kEtc + "dhparams2048.pem && chown -hR 1000 " + kEtc,
                   "-D", "a link on its way is not followed, as '/usr/local/qlm/etc' is not owned by root."}),
    [](const auto& info) { return std::string(info.param.name); });

/// openssl reports success on a full disk although it wrote nothing: the old
/// parameters stay and the run fails.
TEST_F(StrongDh, AFullFileSystemKeepsTheOldParameters) {
    box.setup("mount -t tmpfs -o size=16k tmpfs " + kEtc);
    file(kEtc + "dhparams2048.pem", kExisting);
    box.setup("dd if=/dev/zero of=" + kEtc + "filler bs=1k 2>/dev/null || true");
    const quelm::test::SandboxRun r = tool("-D -G");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: openssl dhparam wrote no complete DH parameters for '" + kEtc + "dhparams2048.pem'.\n");
    EXPECT_EQ(dhparamCalls().size(), 1u);
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), kExisting);
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\nfiller\n");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
}

class DhInterrupted : public StrongDh, public ::testing::WithParamInterface<int> {};

/// The run is ended by a signal while openssl generates: the partial output
/// and the lock go, openssl is ended, and the tool dies of the signal.
TEST_P(DhInterrupted, LeavesNothingBehind) {
    const int signal = GetParam();
    file(kEtc + "dhparams2048.pem", "OLD\n");
    box.state("openssl/dhparam.kill-parent", std::to_string(signal));
    list("/run/gavrel");
    // A signal ignored when the tool starts stays ignored, so none is.
    const quelm::test::SandboxRun r =
        run("env --default-signal=HUP,INT,TERM '" + quelm::test::gavrelPath() +
            "' -D -G -s nginx --skip-ciphers-protocols\n"
            "rc=$?\n"
            R"sh(kill -0 "$(cat "$SANDBOX_DIR/dhparam.pid")" 2>/dev/null && echo running > "$SANDBOX_DIR/openssl")sh"
            "\n"
            "(exit $rc)");
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_EQ(dhparamCalls().size(), 1u);
    EXPECT_FALSE(box.read("dhparam.pid").empty());
    EXPECT_EQ(box.read("openssl"), "");
    EXPECT_EQ(content(kEtc + "dhparams2048.pem"), "OLD\n");
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\n");
    EXPECT_EQ(listing("/run/gavrel"), "");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
}

INSTANTIATE_TEST_SUITE_P(Signals, DhInterrupted, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

} // namespace
