#include "files/FileLock.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <gmock/gmock.h>

#include "tests/sandbox/Sandbox.hpp"
#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace fs = std::filesystem;
using quelm::test::readFile;
using quelm::test::writeFile;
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

    // A file that exists is known by its identity, whichever name it goes by.
    writeFile(dir / "real" / "ssl.conf", "a 1\n");
    writeFile(dir / "real" / "other.conf", "a 1\n");
    fs::create_hard_link(dir / "real" / "ssl.conf", dir / "korrin.conf");
    const std::string file = FileLock::lockPath((dir / "link" / "ssl.conf").string());
    EXPECT_EQ(FileLock::lockPath((dir / "korrin.conf").string()), file);
    EXPECT_NE(FileLock::lockPath((dir / "real" / "other.conf").string()), file);
    EXPECT_THAT(file, StartsWith(std::string(FileLock::kLockDir) + "/inode-"));
}

/// Starts a run replacing `path` with "a x\n"; its pid, or -1.
pid_t startEditor(const std::string& path) {
    const std::string source = path + ".new";
    writeFile(source, "a x\n");
    const pid_t editor = ::fork();
    if (editor == 0) {
        ::execl(REPLACE_DRIVER, REPLACE_DRIVER, source.c_str(), path.c_str(), "follow", "0", "0", "644", "kept",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return editor;
}

/// Waits until the kernel lists `pid` as blocked on a lock ("->" in
/// /proc/locks), on the lock file `lock` when one is named, or `pid` ended;
/// whether it waits.
bool waitsForALock(pid_t pid, const std::string& lock = "") {
    const std::string blocked = " " + std::to_string(pid) + " ";
    // /proc/locks names a lock file by device and inode, the inode last.
    std::string on = " ";
    struct stat st {};
    if (!lock.empty()) {
        if (::stat(lock.c_str(), &st) != 0) return false;
        on = ":" + std::to_string(st.st_ino) + " ";
    }
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (line.find("->") != std::string::npos && line.find(blocked) != std::string::npos &&
                line.find(on) != std::string::npos)
                return true;
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// A second run waits while the first holds the file, whichever of its names
/// it goes by (a hard link is rewritten in place, so both would write the
/// one file at once), then makes its change; no lock file is left.
TEST_F(FileLockTest, AnotherRunWaitsItsTurn) {
    const std::string path = (dir / "ssl.conf").string();
    for (const std::string& name : {path, (dir / "korrin.conf").string()}) {
        SCOPED_TRACE(name);
        writeFile(path, "a 1\n");
        if (name != path) fs::create_hard_link(path, name);
        std::optional<FileLock> held(path);
        const std::string lock = FileLock::lockPath(path);
        EXPECT_TRUE(fs::exists(lock));

        const pid_t editor = startEditor(name);
        ASSERT_GE(editor, 0);
        EXPECT_TRUE(waitsForALock(editor)) << "the run did not wait";
        int status = 0;
        EXPECT_EQ(readFile(path), "a 1\n");

        held.reset();
        ASSERT_EQ(::waitpid(editor, &status, 0), editor);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readFile(path), "a x\n");
        EXPECT_FALSE(fs::exists(lock));
        EXPECT_FALSE(fs::exists(FileLock::lockPath(path)));
    }
}

/// A run that waited while the file was made, or replaced, takes the lock of
/// the file there once its turn comes: only the holder of that lock writes.
TEST_F(FileLockTest, ARunThatWaitedTakesTheLockOfTheFileThereNow) {
    const std::string path = (dir / "ssl.conf").string();
    std::optional<FileLock> missing(path);
    const pid_t editor = startEditor(path);
    ASSERT_GE(editor, 0);
    ASSERT_TRUE(waitsForALock(editor));

    writeFile(path, "a 1\n");
    std::optional<FileLock> made(path);
    missing.reset();
    EXPECT_TRUE(waitsForALock(editor, FileLock::lockPath(path))) << "the run did not wait for the file made";
    EXPECT_EQ(readFile(path), "a 1\n");

    made.reset();
    int status = 0;
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(path), "a x\n");
}

/// A run ended by a signal while it waits for the lock leaves the lock file
/// alone: the run that holds it is still at work.
TEST_F(FileLockTest, ARunEndedWhileWaitingLeavesTheHoldersLock) {
    const std::string path = (dir / "ssl.conf").string();
    writeFile(path, "a 1\n");
    std::optional<FileLock> held(path);
    const pid_t editor = startEditor(path);
    ASSERT_GE(editor, 0);
    ASSERT_TRUE(waitsForALock(editor));
    ASSERT_EQ(::kill(editor, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(editor, &status, 0), editor);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fs::exists(FileLock::lockPath(path)));
    EXPECT_EQ(readFile(path), "a 1\n");
}

/// What stands at the lock directory before a run.
struct LockDir {
    const char* name;
    const char* setup; ///< bash
    const char* why;   ///< the end of the refusal
};

void PrintTo(const LockDir& c, std::ostream* os) { *os << c.name; }

class BadLockDirectories : public ::testing::TestWithParam<LockDir> {};

/// Another user could add, swap or remove the locks there: the file is
/// refused, and nothing is written or made.
TEST_P(BadLockDirectories, RefuseTheFile) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    box.setup(std::string("echo old > /etc/f && echo new > /etc/f.new\n") + GetParam().setup);
    const quelm::test::SandboxRun r =
        box.run(std::string("'") + REPLACE_DRIVER + "' /etc/f.new /etc/f follow 0 0 644 kept\nrc=$?\ncat /etc/f\n" +
                "find /run/gavrel/ /etc/u -mindepth 1 2>/dev/null\nexit $rc");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("Can not lock the file '/etc/f': ") + GetParam().why + ".\n");
    EXPECT_EQ(r.out, "old\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLockDirectories,
    ::testing::Values(LockDir{"AnotherUsers", "mkdir -m 700 /run/gavrel && chown 1000 /run/gavrel",
                              "'/run/gavrel' on its way is not owned by root"},
                      LockDir{"WritableByOthers", "mkdir -m 1777 /run/gavrel",
                              "'/run/gavrel' on its way is writable by group or others"},
                      LockDir{"WritableThroughItsAcl", "mkdir -m 770 /run/gavrel && setfacl -m u:1000:rwx /run/gavrel",
                              "'/run/gavrel' on its way is writable by others through its ACL"},
                      LockDir{"LinkIntoAnotherUsersDirectory",
                              "mkdir -m 700 /etc/u && chown 1000 /etc/u && ln -s /etc/u /run/gavrel",
                              "a link on its way is not followed, as '/etc/u' is not owned by root"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace quelm::files
