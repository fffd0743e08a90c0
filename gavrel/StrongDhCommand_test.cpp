#include "gavrel/StrongDhCommand.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/algorithm/string/replace.hpp>
#include <gmock/gmock.h>

#include "gavrel/modules/LogCapture.hpp"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
        std::string templ = (fs::temp_directory_path() / "gavrel-dh.XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "openssl") << kFakeOpenssl;
        fs::permissions(dir / "bin" / "openssl", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(dir);
    }

    fs::path dir;
    std::string savedPath;
    quelm::test::LogCapture log;
};

TEST_P(DhGeneration, ReplacesTheTargetOnlyWhenComplete) {
    const Generation& g = GetParam();
    const fs::path etc = dir / "etc";
    const std::string target = (etc / "dhparams4096.pem").string();
    const std::string bin = (dir / "bin").string();
    ::setenv("PATH", g.how == "missing" ? (dir / "nowhere").c_str() : (bin + ":" + savedPath).c_str(), 1);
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
    EXPECT_THAT(readAll(dir / "bin" / "calls"),
                MatchesRegex(runs ? "dhparam -out " + target + "\\.[A-Za-z0-9]{6} 4096\n" : ""));
    EXPECT_EQ(readAll(target), g.after);
    if (g.error.empty()) {
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
    // Nothing is left beside the target.
    std::vector<std::string> names;
    if (fs::exists(etc))
        for (const auto& entry : fs::directory_iterator(etc)) names.push_back(entry.path().filename().string());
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

} // namespace
