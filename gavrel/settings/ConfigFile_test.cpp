/*
 * Tests updateConfigFile and lineCarriesKey on real files in a temporary directory per test. The
 * fixture tests write a file, run the editor on a directive list and compare the bytes, the return
 * value, the directory listing and file metadata afterwards. They cover key matching, queue order,
 * Lines::Every with lines longer than the 64 KiB held of them, memory use, permissions, links and
 * errors. The sandbox tests run the CONFIG_DRIVER program on system paths inside the sandbox,
 * where mounts can be made, and read its printed "changed" or "unchanged", its exit status and the
 * files copied out.
 */
#include "gavrel/settings/ConfigFile.hpp"

#include "error/ApplicationError.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/sandbox/Sandbox.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

namespace fs = std::filesystem;
using quelm::test::namesIn;
using quelm::test::readFile;
using quelm::test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// SetUp sets umask 022 because newFileMode reads the umask only once per process and keeps it, so
// every test in this process must agree on it; with 022 a created file comes out 0644.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { ::umask(022); }

    // A path inside the fixture directory; ssl.conf unless another name is given.
    std::string path(const std::string& name = "ssl.conf") const { return (dir_ / name).string(); }

    /// Everything in a directory of the fixture, so a left temporary file shows.
    std::vector<std::string> entries(const std::string& sub = "") const { return namesIn(dir_ / sub); }

    quelm::test::TempDir temp_;
    // temp_ is declared first, so it is constructed before this initializer reads its path.
    const fs::path dir_ = temp_.path("");
};

/// One line in the file, one directive with the value "NEW".
struct MatchCase {
    const char* line;
    const char* key;
    const char* rewritten; ///< the line after the edit, or nullptr: no match
};

// Lets gtest name each parameter by its line and key instead of dumping the struct.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.line)) << " with key "
        << ::testing::PrintToString(std::string(c.key));
}

class ConfigFileMatchTest : public ConfigFileTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ConfigFileMatchTest, RewritesOnlyALineThatCarriesTheKey) {
    const MatchCase& c = GetParam();
    writeFile(path(), std::string(c.line) + "\n");
    std::vector<Directive> directives{{c.key, "NEW"}};
    EXPECT_TRUE(updateConfigFile({path(), {}, {}}, directives));
    // With no match the line stays and the directive is appended after it; header and footer are
    // empty, so nothing frames it.
    const std::string expected =
        c.rewritten ? std::string(c.rewritten) + "\n" : std::string(c.line) + "\n" + c.key + "NEW\n";
    EXPECT_EQ(readFile(path()), expected);
    // Callers that count a key's lines see them as the editor does.
    EXPECT_EQ(lineCarriesKey(c.line, c.key), c.rewritten != nullptr);
}

// The key's last character is its separator, so with "SSLProtocol " an '=' after the name does not
// match, while a tab or the end of the line does. A carriage return passes only after a blank: in
// "SSLProtocol all" plus CR the blank follows the name, while in "SSLProtocol" plus CR the CR
// does. Case is ignored, and the rewrite writes the key as given after the kept indentation, so
// "TLS_PROTOCOL =TLSv1" becomes "TLS_PROTOCOL=NEW".
INSTANTIATE_TEST_SUITE_P(Lines, ConfigFileMatchTest,
                         ::testing::Values(MatchCase{"    SSLProtocol all -SSLv2 # old", "SSLProtocol ",
                                                     "    SSLProtocol NEW"},
                                           MatchCase{"\t SSLProtocol all", "SSLProtocol ", "\t SSLProtocol NEW"},
                                           MatchCase{"sslprotocol all", "SSLProtocol ", "SSLProtocol NEW"},
                                           MatchCase{"SSLProtocol\tall", "SSLProtocol ", "SSLProtocol NEW"},
                                           MatchCase{"SSLProtocol", "SSLProtocol ", "SSLProtocol NEW"},
                                           MatchCase{"SSLProtocol all\r", "SSLProtocol ", "SSLProtocol NEW"},
                                           MatchCase{"SSLProtocolX on", "SSLProtocol ", nullptr},
                                           MatchCase{"SSLProtocol=all", "SSLProtocol ", nullptr},
                                           MatchCase{"SSLProtocol\r", "SSLProtocol ", nullptr},
                                           MatchCase{"SSLProto", "SSLProtocol ", nullptr},
                                           MatchCase{"#SSLProtocol all", "SSLProtocol ", nullptr},
                                           MatchCase{"TLS_PROTOCOL=TLSv1", "TLS_PROTOCOL=", "TLS_PROTOCOL=NEW"},
                                           MatchCase{"TLS_PROTOCOL =TLSv1", "TLS_PROTOCOL=", "TLS_PROTOCOL=NEW"},
                                           MatchCase{"TLS_PROTOCOLS=x", "TLS_PROTOCOL=", nullptr}));

TEST_F(ConfigFileTest, AppliesDirectivesInQueueOrder) {
    // Each case gives the file before, the queue and the file after. In the default Lines::First
    // mode a directive leaves the queue once its line is found, so a key queued twice takes the
    // next line carrying it, or is appended when there is none. Directives with no line are
    // appended in queue order.
    const struct {
        const char* name;
        const char* before;
        std::vector<Directive> directives;
        const char* after;
    } cases[] = {
        {"only the first line with a key", "a 1\nb 2\na 3\n", {{"a ", "x"}}, "a x\nb 2\na 3\n"},
        {"a key queued twice, two lines", "a 1\na 2\n", {{"a ", "x"}, {"a ", "y"}}, "a x\na y\n"},
        {"a key queued twice, one line", "a 1\n", {{"a ", "x"}, {"a ", "y"}}, "a x\na y\n"},
        {"unmatched appended in order", "b 1\n", {{"c ", "z"}, {"b ", "y"}, {"a ", "x"}}, "b y\nc z\na x\n"},
        {"blank lines kept", "\n \t\na 1\n", {{"a ", "x"}}, "\n \t\na x\n"},
        {"last line gains a line feed", "b 2\na 1", {{"a ", "x"}}, "b 2\na x\n"},
        {"empty value", "a 1\n", {{"a ", ""}}, "a \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.before);
        std::vector<Directive> directives = c.directives;
        EXPECT_TRUE(updateConfigFile({path(), {}, {}}, directives));
        EXPECT_EQ(readFile(path()), c.after);
        // Only ssl.conf remains: the replacement leaves no temporary file behind.
        EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
    }
}

/// For a file read as shell assignments every line of a key takes the value;
/// a key on no line is appended once, and a second run changes nothing.
TEST_F(ConfigFileTest, EveryLineOfAKeyTakesItsValue) {
    // 100000 bytes, beyond the 65536 that Lines::Every holds of a line, so judging and comparing
    // these lines needs the rest read from the file.
    const std::string longValue(100000, 'v');
    struct Case {
        std::string name;
        std::string before;
        std::vector<Directive> directives;
        std::string after;
    };
    // In the first case "  a=3" carries "A=" because case is ignored, and becomes "  A=x" with its
    // indentation kept; "#A=4" starts with '#' and carries no key. In the second case "A=" is on
    // no line, so it is appended once, after both rewritten B lines.
    std::vector<Case> cases{
        {"every line of each key", "A=1\nB=2\n  a=3\n#A=4\n", {{"A=", "x"}, {"B=", "y"}}, "A=x\nB=y\n  A=x\n#A=4\n"},
        {"a key on no line appended once", "B=2\nB=3\n", {{"A=", "x"}, {"B=", "y"}}, "B=y\nB=y\nA=x\n"},
        // Of a line longer than what is held of it the rest is compared too:
        // one already right is left alone, one that differs only there is not.
        {"long lines", "A=1\nA=" + longValue + "\n", {{"A=", longValue}}, "A=" + longValue + "\nA=" + longValue + "\n"},
        {"a long line that differs at its end",
         "A=" + longValue.substr(1) + "w\n",
         {{"A=", longValue}},
         "A=" + longValue + "\n"},
        // Blanks and tabs alone carry no key, however many.
        {"a long blank line",
         std::string(70000, ' ') + "\t\t \nA=1\n",
         {{"A=", "x"}},
         std::string(70000, ' ') + "\t\t \nA=x\n"},
    };
    // A key is judged on the line's own bytes wherever the part held of the
    // line ends: before its separator, inside its name, or before the key.
    for (const std::size_t blanks : {65523, 65524, 65530, 65535, 65536, 70000}) {
        // The key "TLS_PROTOCOL=" is 13 bytes and 65536 bytes of a line are held. With 65523
        // blanks the held part ends right after the '=', and with 65524 it ends just before the
        // '='. 65530 and 65535 cut inside the name. At 65536 and 70000 the held part is blanks
        // alone, and the key is found by reading on. The TLS_PROTOCOLX line must stay, because the
        // byte after the name is 'X'.
        const std::string indent(blanks, ' ');
        cases.push_back({std::to_string(blanks) + " blanks before the key",
                         indent + "TLS_PROTOCOL=SSL3\n" + indent + "TLS_PROTOCOLX=keep\n",
                         {{"TLS_PROTOCOL=", "TLSv1.2+"}},
                         indent + "TLS_PROTOCOL=TLSv1.2+\n" + indent + "TLS_PROTOCOLX=keep\n"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.before);
        // The second pass edits what the first one wrote. It must return false and leave the same
        // bytes, so a rewritten line must compare equal to its directive, long ones included.
        for (const bool changes : {true, false}) {
            std::vector<Directive> directives = c.directives;
            EXPECT_EQ(updateConfigFile({path(), {}, {}}, directives, Lines::Every), changes);
            EXPECT_EQ(readFile(path()), c.after);
        }
        // Checked after both passes, so neither the change nor the no-op left a temporary file.
        EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
    }
}

/// The file is read in blocks: lines longer than a block, and directive
/// lines on either side of a block's end, read as any other line.
TEST_F(ConfigFileTest, LinesAcrossReadBlocks) {
    const std::string longLine(200000, 'x');
    // at runs from 65532 to 65540, so the "a 1" line starts just before, on and just after byte
    // 65536; the 200000-byte line after it is longer than that offset.
    for (std::size_t at = 65536 - 4; at <= 65536 + 4; ++at) {
        SCOPED_TRACE(at);
        // The directive's line starts `at` bytes into the file.
        const std::string before = std::string(at - 1, 'f') + "\n";
        writeFile(path(), before + "a 1\n" + longLine + "\nb 2");
        // The queue order differs from the file order: each line is checked against every
        // directive still queued, so a is found before b. The last line has no line feed and gains
        // one when it is rewritten.
        std::vector<Directive> directives{{"b ", "y"}, {"a ", "x"}};
        EXPECT_TRUE(updateConfigFile({path(), {}, {}}, directives));
        EXPECT_EQ(readFile(path()), before + "a x\n" + longLine + "\nb y\n");
    }
    // A long line shrinks to a short value, and a short line grows to a 200000-byte value.
    writeFile(path(), "c " + longLine + "\nd 1\n");
    std::vector<Directive> directives{{"c ", "short"}, {"d ", longLine}};
    EXPECT_TRUE(updateConfigFile({path(), {}, {}}, directives));
    EXPECT_EQ(readFile(path()), "c short\nd " + longLine + "\n");
    EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
}

/// Memory follows the longest line, not the file: a 64 MiB file is edited
/// at its very end by a run that stays far below the file's size.
TEST_F(ConfigFileTest, LargeFileIsEditedInBoundedMemory) {
    const std::string line = "        location /static/ { root /var/www/html; expires 30d; }\n";
    std::uintmax_t size = 0;
    {
        std::ofstream out(path(), std::ios::binary);
        // Whole filler lines until at least 64 MiB, so size is a multiple of the line's length and
        // the directive is the file's last line.
        for (; size < (64u << 20); size += line.size()) out << line;
        out << "ssl_protocols TLSv1;\n";
    }
    // Forks a child so that ru_maxrss from wait4 measures the edit alone, not this process, which
    // wrote the file. The child's stdout goes to /dev/null because the driver prints its result.
    const pid_t editor = ::fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        ::freopen("/dev/null", "w", stdout);
        ::execl(CONFIG_DRIVER, CONFIG_DRIVER, path().c_str(), "ssl_protocols ", "TLSv1.2;",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(editor, &status, 0, &usage), editor);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // ru_maxrss is in KiB on Linux, so the peak must stay under 32 MiB, half the file's size.
    EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "KiB at the peak";
    const std::string expected = line + "ssl_protocols TLSv1.2;\n";
    // Before the edit the file held size bytes of filler plus the old directive line, and
    // afterwards size bytes plus the new one. The expression gives that total because expected
    // begins with one filler line.
    EXPECT_EQ(fs::file_size(path()), size - line.size() + expected.size());
    std::ifstream in(path(), std::ios::binary);
    // Reads back the file's final bytes: the last filler line and the new directive.
    in.seekg(-static_cast<std::streamoff>(expected.size()), std::ios::end);
    std::string tail(expected.size(), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, expected);
    EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
}

TEST_F(ConfigFileTest, CreatesAMissingFileWithTheFrameAndLeavesItAloneWhenItReadsRight) {
    // The file does not exist yet; the header and footer frame only the appended block.
    const ConfigFile file{path(), {"<IfModule mod_ssl.c>"}, {"</IfModule>"}};
    const std::vector<Directive> queue{{"SSLProtocol ", "+TLSv1.2"}, {"SSLCipherSuite ", "HIGH"}};
    std::vector<Directive> directives = queue;
    EXPECT_TRUE(updateConfigFile(file, directives));
    EXPECT_EQ(readFile(path()), "<IfModule mod_ssl.c>\nSSLProtocol +TLSv1.2\nSSLCipherSuite HIGH\n</IfModule>\n");
    // 0666 less umask 022, which SetUp set.
    EXPECT_EQ(fs::status(path()).permissions(), static_cast<fs::perms>(0644));
    EXPECT_THAT(entries(), ElementsAre("ssl.conf"));

    // The modification time is moved an hour back, so a write on the second run would show as a
    // changed time.
    const auto old = fs::last_write_time(path()) - std::chrono::hours(1);
    fs::last_write_time(path(), old);
    directives = queue;
    // Both directives already read right, so false is returned and the file is not replaced.
    EXPECT_FALSE(updateConfigFile(file, directives));
    EXPECT_EQ(fs::last_write_time(path()), old);
    EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
}

/// The umask is read once per process, so each one gets a process of its own.
TEST_F(ConfigFileTest, NewFileIsNeverWritableByGroupOrOthers) {
    // The mode is 0666 & ~(umask | 022): umask 0 gives 0644 because group and other write are
    // always removed, 077 gives 0600 and 027 gives 0640.
    const struct {
        const char* umask;
        fs::perms mode;
    } cases[] = {{"0", static_cast<fs::perms>(0644)},
                 {"077", static_cast<fs::perms>(0600)},
                 {"027", static_cast<fs::perms>(0640)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("umask ") + c.umask);
        // Each case runs the driver through the shell in a process of its own with its own umask.
        const std::string command =
            std::string("umask ") + c.umask + " && '" + CONFIG_DRIVER + "' '" + path() + "' 'a ' x >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readFile(path()), "a x\n");
        EXPECT_EQ(fs::status(path()).permissions(), c.mode);
        fs::remove(path());
    }
}

TEST_F(ConfigFileTest, AppendsAFramedBlockOnEveryRunThatAppends) {
    // The existing TLSProtocol line inside the frame is rewritten where it is. TLSCipherSuite is
    // on no line, so it is appended in a new framed block after the whole file, not inside the
    // existing frame.
    const ConfigFile file{path(), {"<Global>", "<IfModule mod_tls.c>"}, {"</IfModule>", "</Global>"}};
    writeFile(path(), "<Global>\n<IfModule mod_tls.c>\nTLSProtocol TLSv1\n</IfModule>\n</Global>\n");
    std::vector<Directive> directives{{"TLSProtocol ", "TLSv1.2"}, {"TLSCipherSuite ", "HIGH"}};
    EXPECT_TRUE(updateConfigFile(file, directives));
    EXPECT_EQ(readFile(path()), "<Global>\n<IfModule mod_tls.c>\nTLSProtocol TLSv1.2\n</IfModule>\n</Global>\n"
                                "<Global>\n<IfModule mod_tls.c>\nTLSCipherSuite HIGH\n</IfModule>\n</Global>\n");
}

TEST_F(ConfigFileTest, UnchangedFileKeepsItsBytesAndTime) {
    // No line feed at the end: only a rewrite would add one.
    writeFile(path(), "# tls\nb y\na x");
    const auto old = fs::last_write_time(path()) - std::chrono::hours(1);
    fs::last_write_time(path(), old);
    std::vector<Directive> directives{{"a ", "x"}, {"b ", "y"}};
    // The header and footer are given but not used: every directive finds a line that already
    // reads right, so nothing is appended and the missing final line feed is not added.
    EXPECT_FALSE(updateConfigFile({path(), {"head"}, {"foot"}}, directives));
    EXPECT_EQ(readFile(path()), "# tls\nb y\na x");
    EXPECT_EQ(fs::last_write_time(path()), old);
    EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
}

TEST_F(ConfigFileTest, EmptyListCreatesNothing) {
    std::vector<Directive> none;
    // With an empty list the editor returns before opening anything, so no file is created.
    EXPECT_FALSE(updateConfigFile({path(), {"head"}, {"foot"}}, none));
    EXPECT_THAT(entries(), IsEmpty());
}

TEST_F(ConfigFileTest, KeepsOwnerGroupAndMode) {
    // Giving the file to another owner needs root, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    writeFile(path(), "a 1\n");
    ASSERT_EQ(::chown(path().c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    std::vector<Directive> directives{{"a ", "x"}};
    // The owner, group and permission bits of the existing file are carried over to the result.
    EXPECT_TRUE(updateConfigFile({path(), {}, {}}, directives));
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path()), "a x\n");
}

TEST_F(ConfigFileTest, KeepsHardLinks) {
    writeFile(path(), "a 1\nb 2\n");
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    fs::create_hard_link(path(), path("other.conf"));
    // A longer value, then a shorter one, so the shared inode must both grow and shrink.
    for (const char* value : {"a much longer value than before", "x"}) {
        SCOPED_TRACE(value);
        std::vector<Directive> directives{{"a ", value}};
        EXPECT_TRUE(updateConfigFile({path(), {}, {}}, directives));
        const std::string expected = std::string("a ") + value + "\nb 2\n";
        EXPECT_EQ(readFile(path()), expected);
        // The other name sees the same content and the link count stays 2, so the inode itself
        // took the new bytes.
        EXPECT_EQ(readFile(path("other.conf")), expected);
        EXPECT_EQ(fs::hard_link_count(path()), 2u);
        EXPECT_EQ(fs::status(path()).permissions(), static_cast<fs::perms>(0640));
        // Only the two names remain, with no temporary file.
        EXPECT_THAT(entries(), ElementsAre("other.conf", "ssl.conf"));
    }
}

TEST_F(ConfigFileTest, MissingDirectoryIsReported) {
    const std::string target = path("missing/ssl.conf");
    std::vector<Directive> directives{{"a ", "x"}};
    try {
        updateConfigFile({target, {}, {}}, directives);
        FAIL() << "no error";
    } catch (const quelm::ApplicationError& e) {
        // The error arises while making the temporary file for the target in a directory that does
        // not exist.
        EXPECT_EQ(std::string(e.what()),
                  "Can not create temporary file for '" + target + "': No such file or directory.");
        EXPECT_EQ(e.exitCode(), 1);
    }
    // The fixture directory stays empty: the missing subdirectory is not created.
    EXPECT_THAT(entries(), IsEmpty());
}

TEST_F(ConfigFileTest, UnreadableTargetIsLeftAsItWas) {
    const struct {
        const char* name;
        void (*make)(const fs::path&);
        // make puts the obstacle at the target path, and still checks that it is still there in
        // the same kind.
        bool (*still)(const fs::path&);
    } cases[] = {
        {"a directory", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening a FIFO for reading in the ordinary way would block until a writer came, so this
        // case ends only if the editor does not wait on it.
        c.make(path());
        std::vector<Directive> directives{{"a ", "x"}};
        try {
            updateConfigFile({path(), {}, {}}, directives);
            ADD_FAILURE() << "no error";
        } catch (const quelm::ApplicationError& e) {
            // Both kinds are refused as unreadable, with exit code 1.
            EXPECT_THAT(e.what(), StartsWith("Can not read the file '" + path() + "': "));
            EXPECT_EQ(e.exitCode(), 1);
        }
        EXPECT_TRUE(c.still(path()));
        EXPECT_THAT(entries(), ElementsAre("ssl.conf"));
        // Removed so the next case starts with nothing at the target path.
        fs::remove(path());
    }
}

/// A link in root's own directories is followed: the file it names is
/// edited and the link stays. Through one to a file that fails mid-read
/// (reading a process's memory from offset 0 does, even as root) the edit
/// fails and changes nothing.
TEST(ConfigFileSandbox, RootsLinksInRootsDirectoriesAreFollowed) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // conf.d/ssl.conf is a relative link into real/, and mem.conf is a link to /proc/self/mem, all
    // in root's directories.
    box.setup("mkdir -p /etc/box/real /etc/box/conf.d\n"
              "echo 'a 1' > /etc/box/real/ssl.conf\n"
              "ln -s ../real/ssl.conf /etc/box/conf.d/ssl.conf\n"
              "ln -s /proc/self/mem /etc/box/mem.conf\n");
    // The first driver run must succeed or the script exits with its status. stat and ls then show
    // that the link is still a link, that the real file took the edit and that neither directory
    // gained a file. The second run, on the mem link, gives the script's final status.
    const quelm::test::SandboxRun r = box.run(std::string("'") + CONFIG_DRIVER +
                                              "' /etc/box/conf.d/ssl.conf 'a ' x || exit\n"
                                              "stat -c %F /etc/box/conf.d/ssl.conf\n"
                                              "cat /etc/box/real/ssl.conf\n"
                                              "ls -A /etc/box/real; ls -A /etc/box/conf.d\n'" +
                                              CONFIG_DRIVER + "' /etc/box/mem.conf 'a ' x\n");
    // The status 1 and the read error come from the run on /proc/self/mem.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "changed\nsymbolic link\na x\nssl.conf\nssl.conf\n");
    EXPECT_THAT(r.err, StartsWith("Can not read the file '/etc/box/mem.conf': "));
}

/// The edit runs where the files really are, on a file system with no room
/// left: the edit must fail and the old file must survive whole.
TEST(ConfigFileSandbox, FullDiskLeavesTheTargetWhole) {
    REQUIRE_SANDBOX();
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked target" : "single target");
        quelm::test::Sandbox box;
        // A 64 KiB tmpfs is filled by dd, and dd's own failure on the full disk is ignored.
        box.setup(std::string("d=/etc/nginx/conf.d\n"
                              "mkdir -p $d\n"
                              "mount -t tmpfs -o size=64k tmpfs $d\n"
                              R"(printf 'ssl_protocols TLSv1;\n' > $d/ssl.conf)"
                              "\n") +
                  (hardLinked ? "ln $d/ssl.conf $d/linked.conf\n" : "") +
                  "dd if=/dev/zero of=$d/filler bs=1k 2>/dev/null || true\n");
        // The new value is 5000 bytes of 'x', so the result needs more room than the full file
        // system has.
        const quelm::test::SandboxRun r = box.run(std::string("d=/etc/nginx/conf.d\n"
                                                              R"(v=$(head -c 5000 /dev/zero | tr '\0' x))"
                                                              "\n'") +
                                                  CONFIG_DRIVER +
                                                  R"(' $d/ssl.conf 'ssl_protocols ' "$v")"
                                                  "\n"
                                                  "rc=$?\n"
                                                  R"(cp $d/ssl.conf "$SANDBOX_DIR/after")"
                                                  "\n"
                                                  R"(ls -A $d > "$SANDBOX_DIR/listing")"
                                                  "\n"
                                                  "exit $rc\n");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_THAT(r.err, HasSubstr("No space left on device"));
        // The old content survives whole, and the listing shows no temporary file, for the single
        // target and the hard-linked one alike.
        EXPECT_EQ(box.read("after"), "ssl_protocols TLSv1;\n");
        EXPECT_EQ(box.read("listing"), hardLinked ? "filler\nlinked.conf\nssl.conf\n" : "filler\nssl.conf\n");
    }
}

/// A file bind-mounted into place cannot be renamed over: it is rewritten
/// where it stands, the mount and its source keep one inode, nothing is left.
TEST(ConfigFileSandbox, BindMountedTargetIsRewrittenInPlace) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // /root/ssl.conf is bind-mounted over an empty file in conf.d. On Linux a rename onto a mount
    // point fails, so the file must be written where it stands.
    box.setup("d=/etc/nginx/conf.d\n"
              "mkdir -p $d\n"
              R"(printf 'ssl_protocols TLSv1;\n' > /root/ssl.conf)"
              "\n"
              "touch $d/ssl.conf\n"
              "mount --bind /root/ssl.conf $d/ssl.conf\n");
    const quelm::test::SandboxRun r = box.run(std::string("d=/etc/nginx/conf.d\n"
                                                          R"(stat -c %i $d/ssl.conf > "$SANDBOX_DIR/before")"
                                                          "\n'") +
                                              CONFIG_DRIVER +
                                              "' $d/ssl.conf 'ssl_protocols ' 'TLSv1.2;' || exit\n"
                                              R"(stat -c %i $d/ssl.conf /root/ssl.conf > "$SANDBOX_DIR/after")"
                                              "\n"
                                              R"(cat /root/ssl.conf > "$SANDBOX_DIR/source")"
                                              "\n"
                                              R"(ls -A $d > "$SANDBOX_DIR/listing")"
                                              "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "changed\n");
    EXPECT_EQ(box.read("source"), "ssl_protocols TLSv1.2;\n");
    const std::string inode = box.read("before");
    // stat prints one inode per line: the mount and the source both still show the inode read
    // before the edit.
    EXPECT_EQ(box.read("after"), inode + inode);
    EXPECT_EQ(box.read("listing"), "ssl.conf\n");
}

/// On a read-only file system a file that already reads right is left
/// alone and reported unchanged; a change fails before anything is written.
TEST(ConfigFileSandbox, ReadOnlyFileSystem) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    // The file already holds TLSv1.2 when the tmpfs is remounted read-only.
    box.setup("d=/etc/nginx/conf.d\n"
              "mkdir -p $d && mount -t tmpfs -o size=64k tmpfs $d\n"
              R"(printf 'ssl_protocols TLSv1.2;\n' > $d/ssl.conf)"
              "\n"
              "mount -o remount,ro $d\n");
    // The first run asks for the value the file already has and must succeed. The second asks for
    // TLSv1.3 and fails, which gives the status 1.
    const quelm::test::SandboxRun r = box.run(std::string("d=/etc/nginx/conf.d\n'") + CONFIG_DRIVER +
                                              "' $d/ssl.conf 'ssl_protocols ' 'TLSv1.2;' || exit\n'" + CONFIG_DRIVER +
                                              "' $d/ssl.conf 'ssl_protocols ' 'TLSv1.3;'\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "unchanged\n");
    // The failure arises where the temporary file would be made, so nothing was written.
    EXPECT_EQ(r.err, "Can not create temporary file for '/etc/nginx/conf.d/ssl.conf': Read-only file system.\n");
}

/// Two runs started together on one large file, each changing its own line:
/// both changes land, whether the file is replaced or, with a second hard
/// link, rewritten in place.
TEST(FileLockSandbox, TwoRunsAtOnceBothLand) {
    REQUIRE_SANDBOX();
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "single");
        quelm::test::Sandbox box;
        // About 20 MB of filler comes before the two directive lines, so the reads of both runs
        // overlap in time.
        box.setup(
            std::string(
                "f=/etc/nginx/nginx.conf\n"
                "mkdir -p /etc/nginx\n"
                "{ yes '    location / { root /var/www/html; index index.html; }' | head -c 20000000 > $f; } || true\n"
                R"(printf '\nfirst old;\nsecond old;\n' >> $f)"
                "\n") +
            (linked ? "ln $f /etc/nginx/linked.conf\n" : ""));
        // Both runs start in the background together and each changes its own line; if either
        // fails, the script exits with its status.
        const quelm::test::SandboxRun r = box.run(std::string("f=/etc/nginx/nginx.conf\n") + "'" + CONFIG_DRIVER +
                                                  "' $f 'first ' 'new;' & p1=$!\n'" + CONFIG_DRIVER +
                                                  "' $f 'second ' 'new;' & p2=$!\n"
                                                  "wait $p1 && wait $p2 || exit\n"
                                                  "tail -n 2 $f\n"
                                                  "ls -A /etc/nginx /run/gavrel\n");
        ASSERT_EQ(r.status, 0) << r.err;
        // Both changes land only if the runs take turns from the read to the replacement, so
        // neither overwrites the other's result with a stale copy.
        EXPECT_THAT(r.out, HasSubstr("first new;\nsecond new;\n"));
        // /etc/nginx holds only the target, and the linked name in the second case, with no
        // temporary file left.
        EXPECT_THAT(r.out, HasSubstr(linked ? "/etc/nginx:\nlinked.conf\nnginx.conf\n\n/run/gavrel:\n"
                                            : "/etc/nginx:\nnginx.conf\n\n/run/gavrel:\n"));
    }
}

} // namespace
