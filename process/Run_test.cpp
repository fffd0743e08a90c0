/*
 * Exercises runAndCapture and runAndWait against small shell scripts in a scratch directory. It
 * covers complete capture of large output, arguments passed without a shell, the PATH search with
 * its shell fallback, and the error text for launch failures, non-zero exits and signal deaths.
 * Launch failures arrive as boost::process::process_error naming the program and the errno text,
 * while a started program that exits non-zero arrives as ExitCodeError. Further tests check which
 * descriptors the child inherits and how launches behave when the descriptor limit leaves nothing
 * to spare.
 */
#include "process/Run.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

namespace bp = boost::process;
namespace fs = std::filesystem;
using quelm::process::ExitCodeError;
using quelm::process::runAndCapture;
using quelm::process::runAndWait;
using quelm::process::detail::NotTrusted;
using quelm::process::detail::ThrowCmdLine;

namespace {

// The C library's text for an errno value, so expectations follow the platform's wording.
std::string systemMessage(int error) { return std::system_category().message(error); }

/// A scratch directory for scripts; restores the working directory and PATH.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable string.
        std::string templ = (fs::temp_directory_path() / "quelm-run.XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        oldCwd_ = fs::current_path();
        // PATH is kept as optional because it may be unset, and TearDown must then unset it rather
        // than set it empty.
        if (const char* path = std::getenv("PATH")) oldPath_ = path;
    }
    void TearDown() override {
        // The working directory goes back first, since a test may have entered the tree about to
        // be removed.
        fs::current_path(oldCwd_);
        if (oldPath_)
            ::setenv("PATH", oldPath_->c_str(), 1);
        else
            ::unsetenv("PATH");
        fs::remove_all(dir_);
    }

    /// Writes an executable shell script below the scratch directory.
    std::string script(const std::string& relPath, const std::string& body) {
        const fs::path path = dir_ / relPath;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        // owner_all grants read, write and execute to the owner alone, enough to run the script.
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    std::string capture(const std::string& program, const std::vector<std::string>& args = {}) {
        std::future<std::string> out;
        // runAndCapture returns only after reading to end of file and checking the exit, so the
        // future is ready when get is called.
        runAndCapture(program, args, bp::std_out > out, ThrowCmdLine());
        return out.get();
    }

    fs::path dir_;
    fs::path oldCwd_;
    std::optional<std::string> oldPath_;
};

TEST_F(RunTest, CaptureDeliversTheWholeOutput) {
    // An empty output must still resolve the future, to an empty string.
    EXPECT_EQ(capture(script("silent", "exit 0")), "");
    // Far more than a pipe buffer holds.
    const std::string big = capture(script("big", R"(head -c 3000000 /dev/zero | tr '\0' x)"));
    EXPECT_EQ(big.size(), 3000000u);
    EXPECT_EQ(big.find_first_not_of('x'), std::string::npos);
}

TEST_F(RunTest, ArgumentsReachTheProgramUnchanged) {
    // Each argument holds something a shell would split, quote, expand, glob or treat as an
    // operator; the empty one must survive as an argument of its own.
    const std::vector<std::string> args{"a b", "\"quoted\"", "it's", "$HOME", "*", "a;b|c", ""};
    const std::string out = capture(script("with blank/args", R"(printf '[%s]\n' "$@")"), args);
    EXPECT_EQ(out, "[a b]\n[\"quoted\"]\n[it's]\n[$HOME]\n[*]\n[a;b|c]\n[]\n");
    // A lone path with a blank is a path, not a command line.
    EXPECT_EQ(capture(script("with blank/alone", "echo alone")), "alone\n");
}

TEST_F(RunTest, NonZeroExitRaisesExitCodeErrorNamingTheProgram) {
    // The script closes its output and then sleeps, so the read reaches end of file well before
    // the exit status exists; the error must still follow the wait.
    const std::string late = script("late", "echo early; exec >&-; sleep 0.2; exit 2");
    std::future<std::string> out;
    try {
        runAndCapture(late, {}, bp::std_out > out, ThrowCmdLine());
        FAIL() << "no error";
    } catch (const ExitCodeError& e) {
        EXPECT_EQ(e.exitCode(), 2);
        EXPECT_EQ(std::string(e.what()), late + " exit with error_code 2.");
    }

    const std::string fails = script("bin/openssl", "exit 1");
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    try {
        // Found through PATH, the program is named by its bare name, not the resolved path.
        runAndWait({"openssl", "dhparam"}, bp::std_out > bp::null, ThrowCmdLine());
        FAIL() << "no error";
    } catch (const ExitCodeError& e) {
        EXPECT_EQ(e.exitCode(), 1);
        EXPECT_EQ(std::string(e.what()), "openssl exit with error_code 1.");
    }
}

TEST_F(RunTest, WaitFindsTheProgramInPathAndItsOutputCanBeDropped) {
    const std::string marker = (dir_ / "ran").string();
    script("bin/quelm-probe", R"(echo "$@" > ')" + marker + "'");
    ::setenv("PATH", ("/nonexistent:" + (dir_ / "bin").string()).c_str(), 1);
    // The missing first PATH entry must be skipped, not end the search.
    runAndWait({"quelm-probe", "x", "y"}, bp::std_out > bp::null, ThrowCmdLine());
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "x y");
}

TEST_F(RunTest, ProgramInPathWithoutInterpreterLineRunsInTheShell) {
    // The file has no #! line, so execve fails with ENOEXEC; after a PATH search the program is
    // then run by a shell, as execvp does, with its resolved path as $0.
    const fs::path plain = dir_ / "bin/quelm-plain";
    fs::create_directories(plain.parent_path());
    std::ofstream(plain) << R"(printf '[%s]' "$0" "$@" > ')" << (dir_ / "out").string() << "'\n";
    fs::permissions(plain, fs::perms::owner_all);
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    const auto ran = [&] {
        std::ifstream in(dir_ / "out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string expected = "[" + plain.string() + "][a b][c]";

    std::future<std::string> out;
    runAndCapture("quelm-plain", {"a b", "c"}, bp::std_out > out, ThrowCmdLine());
    EXPECT_EQ(ran(), expected);
    fs::remove(dir_ / "out");
    runAndWait({"quelm-plain", "a b", "c"}, ThrowCmdLine());
    EXPECT_EQ(ran(), expected);

    // A path is executed as it is.
    try {
        // A path gets no shell fallback, so execve's ENOEXEC reaches the caller.
        runAndWait({plain.string()}, ThrowCmdLine());
        FAIL() << "no error";
    } catch (const bp::process_error& e) {
        EXPECT_EQ(std::string(e.what()), "failed on execve('" + plain.string() + "', ...): " + systemMessage(ENOEXEC));
    }
}

TEST_F(RunTest, CurrentDirectoryIsNeverSearched) {
    const std::string marker = (dir_ / "ran").string();
    script("here/quelm-probe", "touch '" + marker + "'");
    fs::create_directories(dir_ / "other/quelm-probe"); // a directory is no program
    fs::current_path(dir_ / "here");
    // An empty entry, '.', or a relative entry could each mean the current directory; none may
    // find the script there.
    for (const std::string& path : std::vector<std::string>{"", ":", ".", "here", "::.:" + (dir_ / "other").string()}) {
        ::setenv("PATH", path.c_str(), 1);
        SCOPED_TRACE("PATH=" + path);
        // The other directory holds a directory of that name, found but not executable, so EACCES
        // outranks ENOENT as in execvp.
        const int error = path.find("other") == std::string::npos ? ENOENT : EACCES;
        try {
            runAndWait({"quelm-probe"}, ThrowCmdLine());
            FAIL() << "no error";
        } catch (const bp::process_error& e) {
            EXPECT_EQ(std::string(e.what()), "failed on execve('quelm-probe', ...): " + systemMessage(error));
        }
        // The marker proves the script never ran, not just that an error came back.
        EXPECT_FALSE(fs::exists(marker));
    }
}

TEST_F(RunTest, LaunchFailureNamesTheProgram) {
    const std::string missing = (dir_ / "missing").string();
    std::future<std::string> out;
    try {
        // The NotTrusted hook reports a missing path with ENOENT as well.
        runAndCapture(missing, {}, bp::std_out > out, bp::std_err > bp::null, NotTrusted());
        FAIL() << "no error";
    } catch (const bp::process_error& e) {
        EXPECT_EQ(std::string(e.what()), "failed on execve('" + missing + "', ...): " + systemMessage(ENOENT));
    }

    const std::string plain = (dir_ / "plain").string();
    std::ofstream(plain) << "not a program\n";
    try {
        runAndWait({plain}, ThrowCmdLine());
        FAIL() << "no error";
    } catch (const bp::process_error& e) {
        EXPECT_EQ(std::string(e.what()), "failed on execve('" + plain + "', ...): " + systemMessage(EACCES));
    }

    // A bare name that PATH does not hold fails before any pipe exists.
    ::setenv("PATH", (dir_.string() + ":/nonexistent").c_str(), 1);
    // 'plain' lies in the scratch directory, now on PATH, but is not executable, so the search
    // ends in EACCES.
    for (const auto& [program, error] : {std::pair<std::string, int>{"quelm-missing", ENOENT}, {"plain", EACCES}}) {
        try {
            runAndCapture(program, {}, bp::std_out > out, ThrowCmdLine());
            FAIL() << "no error";
        } catch (const bp::process_error& e) {
            EXPECT_EQ(std::string(e.what()), "failed on execve('" + program + "', ...): " + systemMessage(error));
        }
    }

    for (const auto& [argv, name] : {std::pair<std::vector<std::string>, std::string>{{}, "???..."}, {{"", "x"}, ""}}) {
        try {
            runAndWait(argv, ThrowCmdLine());
            FAIL() << "no error";
        } catch (const bp::process_error& e) {
            EXPECT_EQ(std::string(e.what()), "failed on execve('" + name + "', ...): " + systemMessage(ENOENT));
        }
    }
}

/// Without descriptors to spare, Boost.Process and Asio fail before any hook
/// runs (the event loop, its signal pipe, the output pipe, the pipe through
/// which the child reports its errors): each failure still names the program
/// and why, whichever of them meets it. In a child process whose limit is
/// raised one descriptor at a time from none to spare.
TEST_F(RunTest, ALaunchWithoutDescriptorsNamesTheProgram) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers probe memory through a pipe of their own before they
    // check a type; without descriptors they report faults that are not there.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    const std::string program = script("ok", "exit 0");
    const std::string expected = "failed on execve('" + program + "', ...): " + systemMessage(EMFILE);
    // Up to 31 descriptors above the lowest free one; the last round must have enough to succeed.
    constexpr int kMostSpare = 32;
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    // A forked child lowers its own RLIMIT_NOFILE so this process keeps its descriptors; results
    // come back through the pipe, one line per attempt.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(results[0]);
        // Opening and closing /dev/null finds the lowest free descriptor, so a limit equal to it
        // leaves none to open.
        const int lowest = ::open("/dev/null", O_RDONLY);
        ::close(lowest);
        std::string said;
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        for (int spare = 0; spare < kMostSpare; ++spare) {
            // The limit is one above the highest usable number: with lowest 4 and spare 2,
            // descriptors 4 and 5 may be opened.
            limit.rlim_cur = static_cast<rlim_t>(lowest + spare);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            // Both entry points are tried at each limit: two lines per round, 64 in all.
            for (const bool capturing : {false, true}) {
                try {
                    if (capturing) {
                        std::future<std::string> out;
                        runAndCapture(program, {}, bp::std_out > out, ThrowCmdLine());
                    } else {
                        runAndWait({program}, bp::std_out > bp::null, ThrowCmdLine());
                    }
                    said += "ok\n";
                } catch (const ExitCodeError& e) {
                    // Started, and failed for want of descriptors itself.
                    said += e.exitCode() > 0 ? std::string("ran\n") : e.what() + std::string("\n");
                } catch (const bp::process_error& e) {
                    said += e.what() + std::string("\n");
                } catch (const std::exception& e) {
                    // Any other exception is tagged so the parent's check rejects it.
                    said += std::string("other: ") + e.what() + "\n";
                }
            }
        }
        // waitpid with WNOHANG gives -1 only when no child exists at all, so anything else means a
        // launch left a child behind.
        const bool childLeft = ::waitpid(-1, nullptr, WNOHANG) != -1;
        said += childLeft ? "a child is left\n" : "";
        ::_exit(::write(results[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(results[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(results[0]);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    std::istringstream lines(said);
    std::vector<std::string> outcomes;
    for (std::string line; std::getline(lines, line);) outcomes.push_back(line);
    // Exactly one line per attempt; an 'a child is left' line would break the count.
    ASSERT_EQ(outcomes.size(), 2u * kMostSpare) << said;
    // With no spare descriptor the first attempt must fail with EMFILE, and with 31 spare the last
    // must succeed.
    EXPECT_EQ(outcomes.front(), expected);
    EXPECT_EQ(outcomes.back(), "ok");
    for (const std::string& outcome : outcomes)
        EXPECT_TRUE(outcome == "ok" || outcome == "ran" || outcome == expected) << outcome;
}

TEST_F(RunTest, DeathBySignalIsAnError) {
    // The shell kills itself with SIGKILL after writing, so there is partial output and no exit
    // status.
    const std::string killed = script("killed", "echo partial; kill -9 $$");
    const std::string text = "process terminated due to receipt of a signal: " + systemMessage(0);
    std::future<std::string> out;
    // Both entry points must raise process_error, not ExitCodeError, for a death by signal.
    try {
        runAndCapture(killed, {}, bp::std_out > out, ThrowCmdLine());
        FAIL() << "no error";
    } catch (const bp::process_error& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
    try {
        runAndWait({killed}, bp::std_out > bp::null, ThrowCmdLine());
        FAIL() << "no error";
    } catch (const bp::process_error& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

/// Which of the given descriptors the program finds open.
const char* const kListFds = R"(for fd in "$@"; do [ -e /proc/$$/fd/$fd ] && echo $fd; done; true)";

TEST_F(RunTest, NotTrustedChildSeesOnlyTheStandardStreams) {
    const std::string list = script("list", kListFds);
    const int low = ::open("/dev/null", O_RDONLY); // no close-on-exec, like a careless log file
    ASSERT_GE(low, 3);
    // A copy at 200 checks that descriptors far above the lowest free one are closed too.
    ASSERT_EQ(::dup2(low, 200), 200);
    const std::vector<std::string> fds{"0", "1", "2", std::to_string(low), "200"};

    std::future<std::string> trusted, untrusted;
    runAndCapture(list, fds, bp::std_out > trusted, ThrowCmdLine());
    // NotTrusted must close each inherited descriptor above 2; ThrowCmdLine passes them through.
    runAndCapture(list, fds, bp::std_out > untrusted, bp::std_err > bp::null, NotTrusted());
    ::close(low);
    ::close(200);
    EXPECT_EQ(trusted.get(), "0\n1\n2\n" + std::to_string(low) + "\n200\n");
    EXPECT_EQ(untrusted.get(), "0\n1\n2\n");
}

TEST_F(RunTest, RedirectionToTheNullDeviceLeavesNoExtraDescriptor) {
    // Every descriptor of the program above 2 that refers to the null device.
    // (No redirection may be active in the shell while it looks: the shell
    // would keep a copy of the redirected descriptor.)
    const std::string list = script("list", "found=; for f in /proc/$$/fd/*; do n=${f##*/}; "
                                            R"sh(if [ $n -gt 2 ] && [ "$(readlink $f)" = /dev/null ]; )sh"
                                            R"(then found="$found $n"; fi; done; echo "$found" > "$1")");
    // The lists before and after must match, so redirecting to bp::null leaves no extra open copy
    // of /dev/null in the child.
    const std::string before = (dir_ / "before").string(), after = (dir_ / "after").string();
    runAndWait({list, before}, ThrowCmdLine());
    runAndWait({list, after}, bp::std_out > bp::null, ThrowCmdLine());
    std::ifstream a(before), b(after);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

} // namespace
