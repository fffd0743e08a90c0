#include "files/InstallFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "error/ApplicationError.hpp"
#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace fs = std::filesystem;

namespace {

class InstallFileTest : public ::testing::Test {
protected:
    void SetUp() override { write(source, "-----BEGIN PRIVATE KEY-----\nsecret\n"); }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static struct stat lstatOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }
    /// Only the source, the destination and what a test made itself remain.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    quelm::test::TempDir temp;
    const fs::path dir = temp.path("");
    const std::string source = temp.path("source.pem").string();
    const std::string dest = temp.path("dest.pem").string();
};

} // namespace

TEST_F(InstallFileTest, ReplacesAForeignReadableFileWithARootOnlyCopy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to root";
    write(dest, "old\n");
    ASSERT_EQ(::chown(dest.c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(dest.c_str(), 0644), 0);
    const mode_t old = ::umask(0277); // a strict umask must not weaken 0600 either
    installFile(source, dest);
    ::umask(old);

    const struct stat st = lstatOf(dest);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(read(dest), read(source));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(InstallFileTest, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to root";
    const fs::path elsewhere = dir / "elsewhere";
    write(elsewhere, "untouched\n");
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
    fs::create_symlink(elsewhere, dest);

    installFile(source, dest);

    EXPECT_TRUE(S_ISREG(lstatOf(dest).st_mode));
    EXPECT_EQ(read(dest), read(source));
    EXPECT_EQ(read(elsewhere), "untouched\n");
    EXPECT_EQ(lstatOf(elsewhere.string()).st_mode & 07777, 0644u);
}

TEST_F(InstallFileTest, CreatesAMissingDestinationForRootOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to root";
    installFile(source, dest);
    EXPECT_EQ(lstatOf(dest).st_mode & 07777, 0600u);
    EXPECT_EQ(read(dest), read(source));
}

TEST_F(InstallFileTest, FailureLeavesTheDestinationAndNoStrayFile) {
    write(dest, "old\n");
    fs::remove(source);
    EXPECT_THROW(installFile(source, dest), quelm::ApplicationError);
    EXPECT_EQ(read(dest), "old\n");
    EXPECT_EQ(entries(), 1u);

    // A directory in the way cannot be replaced by a file.
    write(source, "new\n");
    fs::remove(dest);
    fs::create_directory(dest);
    EXPECT_THROW(installFile(source, dest), quelm::ApplicationError);
    EXPECT_TRUE(fs::is_directory(dest));
    EXPECT_EQ(entries(), 2u);
}

TEST_F(InstallFileTest, MissingDirectoryIsReported) {
    const std::string missing = (dir / "none" / "dest.pem").string();
    try {
        installFile(source, missing);
        FAIL() << "no error";
    } catch (const quelm::ApplicationError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Can not create temporary file for '" + missing + "': No such file or directory.");
        EXPECT_EQ(e.exitCode(), 1);
    }
}

} // namespace quelm::files
