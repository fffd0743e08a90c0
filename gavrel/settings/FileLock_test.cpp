#include "gavrel/settings/FileLock.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <gmock/gmock.h>

#include "tests/support/TempDir.hpp"
#include "tests/sandbox/Sandbox.hpp"

namespace fs = std::filesystem;
using quelm::test::readFile;
using quelm::test::writeFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class FileLockTest : public ::testing::Test {
protected:
    quelm::test::TempDir temp;
    const fs::path dir = temp.path("");
};

TEST_F(FileLockTest, OneLockPerFileWhateverLeadsToIt) {
    fs::create_directory(dir / "real");
    fs::create_directory_symlink("real", dir / "link");
    const std::string lock = FileLock::lockPath((dir / "real" / "ssl.conf").string());
    EXPECT_EQ(FileLock::lockPath((dir / "link" / "ssl.conf").string()), lock);
    EXPECT_EQ(FileLock::lockPath((dir / "real" / "." / "ssl.conf").string()), lock);
    EXPECT_NE(FileLock::lockPath((dir / "real" / "other.conf").string()), lock);
    EXPECT_THAT(lock, StartsWith(std::string(FileLock::kLockDir) + "/ssl.conf-"));
}

/// Starts the editor changing "a 1" into "a x" in `path`; its pid, or -1.
pid_t startEditor(const std::string& path) {
    const pid_t editor = ::fork();
    if (editor == 0) {
        ::execl(CONFIG_DRIVER, CONFIG_DRIVER, path.c_str(), "a ", "x", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return editor;
}

/// A second run waits while the first holds the file, then makes its change;
/// no lock file is left.
TEST_F(FileLockTest, AnotherRunWaitsItsTurn) {
    const std::string path = (dir / "ssl.conf").string();
    writeFile(path, "a 1\n");
    std::optional<FileLock> held(path);
    EXPECT_TRUE(fs::exists(FileLock::lockPath(path)));

    const pid_t editor = startEditor(path);
    ASSERT_GE(editor, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(::waitpid(editor, &status, WNOHANG), 0) << "the editor did not wait";
    EXPECT_EQ(readFile(path), "a 1\n");

    held.reset();
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(path), "a x\n");
    EXPECT_FALSE(fs::exists(FileLock::lockPath(path)));
}

/// A run ended by a signal while it waits for the lock leaves the lock file
/// alone: the run that holds it is still at work.
TEST_F(FileLockTest, ARunEndedWhileWaitingLeavesTheHoldersLock) {
    const std::string path = (dir / "ssl.conf").string();
    writeFile(path, "a 1\n");
    std::optional<FileLock> held(path);
    const pid_t editor = startEditor(path);
    ASSERT_GE(editor, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(editor, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fs::exists(FileLock::lockPath(path)));
    EXPECT_EQ(readFile(path), "a 1\n");
}

/// Two runs started together on one large file, each changing its own line:
/// both changes land, whether the file is replaced or, with a second hard
/// link, rewritten in place.
TEST(FileLockSandbox, TwoRunsAtOnceBothLand) {
    REQUIRE_SANDBOX();
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "single");
        quelm::test::Sandbox box;
        box.setup(
            std::string(
                "f=/etc/nginx/nginx.conf\n"
                "mkdir -p /etc/nginx\n"
                "{ yes '    location / { root /var/www/html; index index.html; }' | head -c 20000000 > $f; } || true\n"
                R"(printf '\nfirst old;\nsecond old;\n' >> $f)"
                "\n") +
            (linked ? "ln $f /etc/nginx/linked.conf\n" : ""));
        const quelm::test::SandboxRun r = box.run(std::string("f=/etc/nginx/nginx.conf\n") + "'" + CONFIG_DRIVER +
                                                  "' $f 'first ' 'new;' & p1=$!\n'" + CONFIG_DRIVER +
                                                  "' $f 'second ' 'new;' & p2=$!\n"
                                                  "wait $p1 && wait $p2 || exit\n"
                                                  "tail -n 2 $f\n"
                                                  "ls -A /etc/nginx /run/gavrel\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr("first new;\nsecond new;\n"));
        EXPECT_THAT(r.out, HasSubstr(linked ? "/etc/nginx:\nlinked.conf\nnginx.conf\n\n/run/gavrel:\n"
                                            : "/etc/nginx:\nnginx.conf\n\n/run/gavrel:\n"));
    }
}

} // namespace
