#include "files/RootFile.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <boost/algorithm/string/replace.hpp>
#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace {

namespace fs = std::filesystem;

/// What the door gives for `path`: the file's first line, or why not.
std::string given(const std::string& path) {
    try {
        const RegularFile file = openGivenFile(path);
        if (!file.opened()) return cannotRead(path, file.failure);
        char line[64] = {};
        const ssize_t n = ::read(file.fd.get(), line, sizeof line - 1);
        return std::string(line, n > 0 ? static_cast<std::size_t>(n) : 0);
    } catch (const FileError& e) {
        return e.what();
    }
}

/// A file given by name, in the test's own directory ($d), root's and 0700
/// in the sticky temporary directory; 1000 stands for a user.
struct GivenCase {
    const char* name;
    const char* setup; ///< bash, run in $d; the file "s" is root's secret
    const char* path;  ///< below $d
    const char* read;  ///< what given() says
};

void PrintTo(const GivenCase& c, std::ostream* os) { *os << c.name; }

class GivenFiles : public ::testing::TestWithParam<GivenCase> {};

TEST_P(GivenFiles, AreReadUnlessALinkOthersControlLeadsThere) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving entries away needs root";
    const GivenCase& c = GetParam();
    const quelm::test::TempDir temp;
    const fs::path d = temp.path("x").parent_path();
    ASSERT_TRUE(temp.shell(std::string("echo S > s && chmod 600 s\n") + c.setup));
    EXPECT_EQ(given((d / c.path).string()), boost::algorithm::replace_all_copy(std::string(c.read), "$d", d.string()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivenFiles,
    ::testing::Values(
        GivenCase{"RootsFile", "", "s", "S\n"}, GivenCase{"RootsLinkToRootsFile", "ln -s s l", "l", "S\n"},
        // The administrator may name a user's own file.
        GivenCase{"UsersFileInTheirDirectory", "mkdir u && echo U > u/f && chown -R 1000 u", "u/f", "U\n"},
        GivenCase{"RootsLinkIntoAUsersDirectory", "mkdir u && echo U > u/f && chown -R 1000 u && ln -s u/f l", "l",
                  "U\n"},
        GivenCase{"UsersLinkToRootsFile", "mkdir u && ln -s ../s u/f && chown -h 1000 u u/f", "u/f",
                  "Can not read the file '$d/u/f': a link on its way is not followed, as '$d/u' is not owned by "
                  "root."},
        GivenCase{"RootsLinkInAUsersDirectory", "mkdir u && ln -s ../s u/f && chown 1000 u", "u/f",
                  "Can not read the file '$d/u/f': a link on its way is not followed, as '$d/u' is not owned by "
                  "root."},
        GivenCase{"UsersLinkOnTheWay", "mkdir u r && mv s r/ && ln -s ../r u/l && chown -h 1000 u u/l", "u/l/s",
                  "Can not read the file '$d/u/l/s': a link on its way is not followed, as '$d/u' is not owned by "
                  "root."},
        GivenCase{"UsersFifo", "mkdir u && mkfifo u/f && chown -R 1000 u", "u/f",
                  "Can not read the file '$d/u/f': not a regular file."},
        GivenCase{"Missing", "mkdir u && chown 1000 u", "u/f",
                  "Can not read the file '$d/u/f': No such file or directory."}),
    [](const auto& info) { return std::string(info.param.name); });

/// A program blocked opening `fifo` for writing until someone opens it for
/// reading, as anyone may do with a FIFO in their own directory.
class BlockedWriter {
public:
    explicit BlockedWriter(const std::string& fifo) : fifo_(fifo), pid_(::fork()) {
        if (pid_ == 0) ::_exit(::open(fifo.c_str(), O_WRONLY) >= 0 ? 0 : 1);
        // Time to reach the open; too little would only let a fault pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~BlockedWriter() {
        const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        ::waitpid(pid_, nullptr, 0);
        ::close(reader);
    }

    /// Whether the writer got past its open: the FIFO was opened for reading.
    bool released() const {
        for (int i = 0; i < 20; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::string fifo_;
    pid_t pid_;
};

TEST(RegularFiles, AFifoIsJudgedWithoutBeingOpened) {
    const quelm::test::TempDir temp;
    const std::string fifo = temp.path("fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const BlockedWriter writer(fifo);
    EXPECT_EQ(given(fifo), "Can not read the file '" + fifo + "': not a regular file.");
    EXPECT_EQ(openRegularFile(fifo, true, O_RDWR).failure, "not a regular file");
    EXPECT_FALSE(writer.released());
    // What the writer waits for: an open for reading, even one that would not wait itself.
    const Descriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    EXPECT_TRUE(writer.released());
}

/// Without /proc a regular file is still opened, by its name, and anything
/// else still refused. In a mount namespace of its own, where /proc is an
/// empty directory.
TEST(RegularFiles, WithoutProcAreOpenedByName) {
    if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
    const quelm::test::TempDir temp;
    const std::string plain = temp.path("plain").string();
    ASSERT_TRUE(temp.shell("echo P > plain && ln -s plain link && mkfifo fifo"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool hidden = ::unshare(CLONE_NEWNS) == 0 &&
                            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                            ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::access("/proc/self", F_OK) != 0;
        const RegularFile file = openRegularFile(plain, false);
        char c = 0;
        const bool read = file.opened() && ::read(file.fd.get(), &c, 1) == 1 && c == 'P';
        const bool refused = openRegularFile(temp.path("fifo").string(), true).failure == "not a regular file" &&
                             openRegularFile(temp.path("link").string(), false).error == ELOOP &&
                             openRegularFile(temp.path("link").string(), true).opened();
        ::_exit(!hidden ? 2 : read && refused ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: /proc could not be hidden";
}

} // namespace

} // namespace quelm::files
