#include "files/SignalCleanup.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "files/FileLock.hpp"
#include "files/TempFile.hpp"
#include "tests/support/TempDir.hpp"
#include "process/ChildHook.hpp"
#include "process/Run.hpp"

namespace quelm::files {

namespace fs = std::filesystem;

namespace {

/// How the signal comes to a run that holds a temporary file and a lock.
enum class How {
    FromProgram, ///< from a program the run started, which then runs on
    InsideBlock, ///< raised inside a SignalBlock
    Ignored,     ///< raised, but it was ignored before the handlers came
};

struct Interruption {
    const char* name;
    int signal;
    How how;
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << i.name; }

class SignalCleanupTest : public ::testing::TestWithParam<Interruption> {
protected:
    quelm::test::TempDir temp;
    const fs::path dir = temp.path("");
};

/// The run, in a child process. Ends with 0 only if the signal did not end it.
[[noreturn]] void interruptedRun(const Interruption& i, const fs::path& dir) {
    // Whatever the test runner ignores, the run starts with the disposition the case needs.
    ::signal(i.signal, i.how == How::Ignored ? SIG_IGN : SIG_DFL);
    installSignalCleanup();
    quelm::process::setChildHook(watchChild);
    {
        const TempFilePtr file = makeTempFile((dir / "ssl.conf").string());
        std::ofstream(dir / "temp") << *file;
        const FileLock lock((dir / "ssl.conf").string());
        if (i.how == How::FromProgram) {
            // The program tells its pid, signals us and runs on until ended.
            const std::string script = "echo $$ > '" + (dir / "pid").string() + "'; kill -" + std::to_string(i.signal) +
                                       " $PPID; exec sleep 30";
            try {
                quelm::process::runAndWait({"/bin/sh", "-c", script}, quelm::process::detail::ThrowCmdLine());
            } catch (...) {}
        } else {
            std::optional<SignalBlock> block;
            if (i.how == How::InsideBlock) block.emplace();
            ::raise(i.signal);
            std::ofstream(dir / "after-raise");
        }
    }
    ::_exit(0);
}

TEST_P(SignalCleanupTest, RemovesFilesEndsProgramsAndDiesOfTheSignal) {
    const Interruption& i = GetParam();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) interruptedRun(i, dir);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    std::string tempPath;
    std::ifstream(dir / "temp") >> tempPath;
    ASSERT_FALSE(tempPath.empty());
    if (i.how == How::Ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), i.signal);
    EXPECT_FALSE(fs::exists(tempPath));
    EXPECT_FALSE(fs::exists(FileLock::lockPath((dir / "ssl.conf").string())));
    if (i.how == How::InsideBlock) {
        // Held back until the block ended.
        EXPECT_TRUE(fs::exists(dir / "after-raise"));
    } else {
        pid_t program = 0;
        std::ifstream(dir / "pid") >> program;
        ASSERT_GT(program, 0);
        EXPECT_EQ(::kill(program, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCleanupTest,
                         ::testing::Values(Interruption{"Term", SIGTERM, How::FromProgram},
                                           Interruption{"Int", SIGINT, How::FromProgram},
                                           Interruption{"Hup", SIGHUP, How::FromProgram},
                                           Interruption{"TermInsideABlock", SIGTERM, How::InsideBlock},
                                           Interruption{"IgnoredHupStaysIgnored", SIGHUP, How::Ignored}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace quelm::files
