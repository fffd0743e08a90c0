/*
 * Tests the file device on real files in a temporary directory. Records are appended after
 * existing content while the level lets them through, and a new file is created with mode 0600
 * even while the device is off. Its descriptor closes on exec, and paths that are not writable
 * regular files leave the device inactive and the path untouched.
 */
#include "log/File.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "log/Logger.hpp"
#include "tests/support/TempDir.hpp"

using namespace quelm::log;
namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name = "log") const { return dir_.path(name).string(); }

    /// The descriptor through which this process has `target` open; -1 if none.
    static int descriptorOf(const std::string& target) {
        // Each /proc/self/fd entry links to what that descriptor has open; an unreadable link
        // yields an empty path and is skipped.
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (fs::read_symlink(entry.path(), ec) == target) return std::stoi(entry.path().filename().string());
        }
        return -1;
    }

    quelm::test::TempDir dir_;
};

} // namespace

TEST_F(FileTest, AppendsAfterExistingContent) {
    std::ofstream(path()) << "old line\n";
    {
        File file(path());
        EXPECT_EQ(file.fileName(), path());
        file.setLevel(WARNING);
        EXPECT_TRUE(file.isActive());
        // Below WARNING, so it must not reach the file.
        BOOST_LOG_SEV(logger(), INFO) << "too low";
        BOOST_LOG_SEV(logger(), WARNING) << "kept";
        file.setLevel(UNKNOWN);
        EXPECT_FALSE(file.isActive());
        BOOST_LOG_SEV(logger(), FATAL) << "after switching off";
    }
    // The default header is the severity alone, hence "WARNING: kept".
    EXPECT_EQ(dir_.read("log"), "old line\nWARNING: kept\n");
}

TEST_F(FileTest, AMessageEndingInALineBreakIsFollowedByAnEmptyLine) {
    {
        File file(path());
        file.setLevel(INFO);
        BOOST_LOG_SEV(logger(), INFO) << "ends\n";
    }
    EXPECT_EQ(dir_.read("log"), "INFO: ends\n\n");
}

TEST_F(FileTest, NewFileIsPrivateAndCreatedEvenWhileOff) {
    File file(path());
    EXPECT_FALSE(file.isActive());
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask keeps the permission bits only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(FileTest, ProgramsStartedLaterDoNotInheritTheFile) {
    File file(path());
    const int fd = descriptorOf(path());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

TEST_F(FileTest, PathThatIsNotAWritableRegularFileLeavesTheDeviceInactive) {
    const struct {
        const char* name;
        std::function<std::string()> prepare; ///< returns the path to log to
    } table[] = {
        {"missing directory", [this] { return path("none/log"); }},
        {"directory",
         [this] {
             fs::create_directory(path("dir"));
             return path("dir");
         }},
        {"symbolic link to a file",
         [this] {
             std::ofstream(path("target")) << "precious\n";
             fs::create_symlink(path("target"), path("link"));
             return path("link");
         }},
        {"dangling symbolic link",
         [this] {
             fs::create_symlink(path("absent"), path("dangling"));
             return path("dangling");
         }},
        {"FIFO without reader",
         [this] {
             ::mkfifo(path("fifo").c_str(), 0600);
             return path("fifo");
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string target = row.prepare();
        File file(target);
        // Even a level that would switch a working device on leaves this one inactive, as it has
        // no sink to attach.
        EXPECT_FALSE(file.setInfo([] {
            DeviceInfo info;
            info.level = INFO;
            return info;
        }()));
        file.setLevel(TRACE);
        EXPECT_FALSE(file.isActive());
        BOOST_LOG_SEV(logger(), FATAL) << "lost";
    }
    // The link's target is unchanged, so nothing was appended through the link.
    EXPECT_EQ(dir_.read("target"), "precious\n");
    // The dangling link did not create the file it names.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.path("absent"))));
}
