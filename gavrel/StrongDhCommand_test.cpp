#include "gavrel/StrongDhCommand.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/algorithm/string/replace.hpp>
#include <gmock/gmock.h>

#include "gavrel/SavedPath.hpp"
#include "gavrel/ServerTest.hpp"
#include "gavrel/modules/LogCapture.hpp"
#include "log/testing/TempDir.hpp"

namespace fs = std::filesystem;
using quelm::test::readFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::MatchesRegex;

namespace {

/// A stand-in for openssl first in PATH. It records its arguments, writes a
/// partial file as the real one would, then, as bin/how says, fails, dies of
/// a signal or completes the file.
const char* const kFakeOpenssl = R"(#!/bin/sh
here=$(dirname "$0")
echo "$*" >> "$here/calls"
printf 'partial' > "$3"
case $(cat "$here/how" 2>/dev/null) in
    fail) exit 3 ;;
    signal) kill -TERM $$ ;;
esac
printf 'PARAMETERS %s\n' "$4" > "$3"
)";

struct Generation {
    const char* name;
    std::string how;     ///< what the fake does; "missing": there is no openssl
    std::string before;  ///< what stands at the target: "file", "dir", "no dir" or nothing
    std::string error;   ///< the error's text, "" for success; %1% is the target
    std::string after;   ///< the target's content afterwards
};

void PrintTo(const Generation& g, std::ostream* out) { *out << g.name; }

class DhGeneration : public ::testing::TestWithParam<Generation> {
protected:
    void SetUp() override {
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "openssl") << kFakeOpenssl;
        fs::permissions(dir / "bin" / "openssl", fs::perms::owner_all);
    }

    quelm::log::test::TempDir temp;
    const fs::path dir = temp.path("");
    quelm::test::SavedPath savedPath;
    quelm::test::LogCapture log;
};

TEST_P(DhGeneration, ReplacesTheTargetOnlyWhenComplete) {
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
    const bool runs = g.how != "missing" && g.before != "no dir";
    EXPECT_THAT(readFile(dir / "bin" / "calls"),
                MatchesRegex(runs ? "dhparam -out " + target + "\\.[A-Za-z0-9]{6} 4096\n" : ""));
    EXPECT_EQ(readFile(target), g.after);
    if (g.error.empty()) {
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
    // Nothing is left beside the target.
    const std::vector<std::string> names = fs::exists(etc) ? quelm::test::namesIn(etc) : std::vector<std::string>{};
    const bool targetStands = g.before == "file" || g.before == "dir" || g.error.empty();
    EXPECT_EQ(names, targetStands ? std::vector<std::string>{"dhparams4096.pem"} : std::vector<std::string>{});
    EXPECT_THAT(log.lines(), ElementsAre("DEBUG: Generate DH parameters."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DhGeneration,
    ::testing::Values(
        Generation{"NewFile", "", "", "", "PARAMETERS 4096\n"},
        Generation{"ReplacesAnOldFile", "", "file", "", "PARAMETERS 4096\n"},
        Generation{"FailureKeepsTheOldFile", "fail", "file", "openssl exit with error_code 3.", "OLD\n"},
        Generation{"SignalKeepsTheOldFile", "signal", "file",
                   "process terminated due to receipt of a signal: Success", "OLD\n"},
        Generation{"FailureLeavesNoFile", "fail", "", "openssl exit with error_code 3.", ""},
        Generation{"MissingOpensslKeepsTheOldFile", "missing", "file",
                   "failed on execve('openssl', ...): No such file or directory", "OLD\n"},
        Generation{"DirectoryInTheWay", "", "dir", "Can not write the file '%1%': Is a directory.", ""},
        Generation{"MissingDirectory", "", "no dir",
                   "Can not create temporary file for '%1%': No such file or directory.", ""}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string kEtc = "/usr/local/qlm/etc/";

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

    std::vector<std::string> dhparamCalls() const { return callsOf("openssl dhparam"); }
};

struct DhRun {
    const char* name;
    std::string before;     ///< the 2048-bit file before, if any
    std::string args;
    unsigned size;          ///< the size handed to nginx
    bool generates;
    std::string listing;    ///< the parameter directory afterwards
};

void PrintTo(const DhRun& d, std::ostream* out) { *out << d.name; }

class DhRuns : public StrongDh, public ::testing::WithParamInterface<DhRun> {};

TEST_P(DhRuns, HandTheSizeToTheServicesAfterMakingSureTheFileExists) {
    const DhRun& d = GetParam();
    if (!d.before.empty()) file(kEtc + "dhparams2048.pem", d.before);
    const quelm::test::SandboxRun r = tool("-v " + d.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path = kEtc + "dhparams" + std::to_string(d.size) + ".pem";
    EXPECT_EQ(content("/etc/nginx/conf.d/ssl.conf"), "ssl_dhparam " + path + ";\n");
    EXPECT_THAT(box.calls(), Contains("quelmrc nginx reload"));
    EXPECT_EQ(listing(kEtc), d.listing);
    if (d.generates) {
        EXPECT_THAT(dhparamCalls(), ElementsAre(MatchesRegex("openssl dhparam -out " + path + "\\.[A-Za-z0-9]{6} " +
                                                             std::to_string(d.size))));
        EXPECT_EQ(content(path), "DH PARAMETERS " + std::to_string(d.size) + "\n");
        EXPECT_EQ(mode(path), "644\n");
        EXPECT_THAT(r.err, HasSubstr("DEBUG: Generate DH parameters.\n"));
    } else {
        EXPECT_THAT(dhparamCalls(), ElementsAre());
        EXPECT_EQ(content(path), d.before);
        EXPECT_THAT(r.err, Not(HasSubstr("Generate DH parameters.")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DhRuns,
    ::testing::Values(DhRun{"ExistingFileIsUsed", "OLD\n", "-D", 2048, false, "dhparams2048.pem\n"},
                      DhRun{"MissingFileIsGenerated", "", "--strong-dh", 2048, true, "dhparams2048.pem\n"},
                      DhRun{"RegenerateReplacesAnExistingFile", "OLD\n", "-D -G", 2048, true, "dhparams2048.pem\n"},
                      DhRun{"AnotherSizeHasItsOwnFile", "OLD\n", "-D --dhparams-size 4096", 4096, true,
                            "dhparams2048.pem\ndhparams4096.pem\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DhFailure {
    const char* name;
    std::string state;   ///< the fake's state file under openssl/, and its content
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

INSTANTIATE_TEST_SUITE_P(
    Cases, DhFailures,
    ::testing::Values(DhFailure{"ExitStatusBecomesTheToolsOwn", "dhparam.rc", "5", 5,
                                "ERROR: openssl exit with error_code 5.\n"},
                      DhFailure{"InterruptedGeneration", "dhparam.signal", "INT", 3,
                                "ERROR: process terminated due to receipt of a signal: Success\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StrongDh, ADirectoryInPlaceOfTheFileFailsAfterTheGeneration) {
    box.setup("mkdir " + kEtc + "dhparams2048.pem");
    const quelm::test::SandboxRun r = tool("-D");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Can not write the file '" + kEtc + "dhparams2048.pem': Is a directory.\n");
    EXPECT_EQ(dhparamCalls().size(), 1u);
    EXPECT_EQ(listing(kEtc), "dhparams2048.pem\n");
    EXPECT_FALSE(exists("/etc/nginx/conf.d/ssl.conf"));
}

} // namespace
