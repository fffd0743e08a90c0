/*
 * Runs the application driver inside a sandbox and judges external commands by the driver's
 * status, its output and its trace records. Each test adds shell lines to script_ through program
 * and shell. run then makes the directory, replays the whole script in a new sandbox and execs the
 * driver with the given arguments after the environment prefix. The parameterised suite checks how
 * the way a program ends sets the status of the run. Entry names must start with gavrel and the
 * separator, as the prefix row shows.
 */
#include "app/detail/ExternalCommandStorage.hpp"

#include "tests/sandbox/Sandbox.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// run makes this directory with mode 0755 before the test's script, because a directory that
// others may write to gives no commands.
const std::string kDir = "/usr/local/qlm/admin/sbin/pennick";
/// A program that prints how it was started, one word a line.
const std::string kEcho = R"(#!/bin/sh
printf '%s\n' "$0" "$@"
)";
/// Switches the records of the scan on, on the standard error stream.
const std::string kTrace = "QUELM_LOG_TYPE='<console>' QUELM_LOG_LEVEL=trace ";

/// The application, run inside a sandbox whose external-command directory
/// holds the programs that the test puts there.
class ExternalCommands : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SANDBOX(); }

    /// A file in the directory with that content and mode, owned by root.
    void program(const std::string& name, const std::string& content = kEcho, const std::string& mode = "0755") {
        // The quoted heredoc marker keeps the shell from expanding $0 and $@. content must end
        // with a newline so that PROGRAM stands on a line of its own.
        script_ += "cat > '" + kDir + "/" + name + "' <<'PROGRAM'\n" + content + "PROGRAM\nchmod " + mode + " '" +
                   kDir + "/" + name + "'\n";
    }

    /// A line of shell run inside, after the directory was made.
    void shell(const std::string& line) { script_ += line + "\n"; }

    /// Runs the application with args; env prefixes the command.
    quelm::test::SandboxRun run(const std::string& args, const std::string& env = "") {
        // Each run builds its own sandbox from the whole script written so far.
        quelm::test::Sandbox box;
        box.setup("mkdir -p '" + kDir + "'\nchmod 0755 '" + kDir + "'\n" + script_);
        // exec makes the driver's status the status of the shell. env goes in front as variable
        // assignments.
        return box.run(env + "exec '" QUELM_APP_DRIVER "' " + args + "\n");
    }

private:
    std::string script_;
};

struct NameRow {
    std::string file;
    std::string record;
};

TEST_F(ExternalCommands, NamesComeFromTheFileName) {
    // Four rows are accepted: a lone letter, a long name, a letter before a long name and a letter
    // after one. Each other row fails at the step its record names; for example, in gavrel----x
    // the separator starts the command part, which no case allows.
    const std::vector<NameRow> rows{
        {"gavrel--x", "Add external command '-x' to '" + kDir + "/gavrel--x'."},
        {"gavrel--check", "Add external command '--check' to '" + kDir + "/gavrel--check'."},
        {"gavrel--y--list", "Add external command '--list' to '" + kDir + "/gavrel--y--list'."},
        {"gavrel--show--z", "Add external command '--show' to '" + kDir + "/gavrel--show--z'."},
        {"gavrel--", "Skip 'gavrel--': bad length."},
        {"gavrol--xy", "Skip 'gavrol--xy': bad prefix."},
        {"gavrelx--y", "Skip 'gavrelx--y': bad separator."},
        {"gavrel----x", "Skip 'gavrel----x': bad format."},
        {"gavrel--ab--cd", "Skip 'gavrel--ab--cd': bad format."},
        {"gavrel--a--b", "Skip 'gavrel--a--b': bad format."},
        {"gavrel--x--", "Skip 'gavrel--x--': bad format."},
        {"gavrel--1", "Skip 'gavrel--1': The character ('1') is bad for a short name."},
        {"gavrel--x_", "Skip 'gavrel--x_': The string ('x_') is bad for a long name, because the character ('_') is "
                       "not allowed."},
    };
    // Every file gets the echo content and mode 0755, so only the name decides each outcome.
    for (const NameRow& row : rows) program(row.file);
    const auto result = run("--help", kTrace);
    ASSERT_EQ(result.status, 0) << result.err;
    for (const NameRow& row : rows) EXPECT_THAT(result.err, HasSubstr("TRACE: " + row.record + "\n")) << row.file;
    // Only the four accepted rows are counted; refusals add nothing to the count.
    EXPECT_THAT(result.err, HasSubstr("TRACE: 4 external commands found.\n"));
    // Refusals are TRACE records, not warnings.
    EXPECT_THAT(result.err, Not(HasSubstr("WARNING")));
    EXPECT_THAT(result.out, HasSubstr("External commands:\n"));
    // A command with a letter and a long name is listed with the letter first and the long name in
    // brackets, whichever order the file name gave.
    for (const char* shown : {"\n  -x \n", "\n  --check \n", "\n  -y [ --list ] \n", "\n  -z [ --show ] \n"})
        EXPECT_THAT(result.out, HasSubstr(shown));
}

TEST_F(ExternalCommands, OnlyExecutablesThatOnlyRootCanChange) {
    // Each of these entries fails one check: no execute bit, an owner other than root, group
    // write, a directory, and a link reaching a world-writable directory. The last entry is a link
    // to nothing.
    program("gavrel--plain", kEcho, "0644");
    // Owner-only execute is accepted, because the check is for any execute bit.
    program("gavrel--owner", kEcho, "0744");
    program("gavrel--foreign");
    shell("chown 65534 '" + kDir + "/gavrel--foreign'");
    program("gavrel--shared", kEcho, "0775");
    shell("mkdir '" + kDir + "/gavrel--sub'");
    shell("mkdir -p /usr/local/qlm/lib /usr/local/qlm/drop && chmod 0777 /usr/local/qlm/drop");
    // The same script in two places: one under root's directory and one under a world-writable
    // directory.
    shell(R"(printf '#!/bin/sh\necho "$0"\n' | tee /usr/local/qlm/lib/prog > /usr/local/qlm/drop/prog)");
    shell("chmod 0755 /usr/local/qlm/lib/prog /usr/local/qlm/drop/prog");
    shell("ln -s /usr/local/qlm/lib/prog '" + kDir + "/gavrel--linked'");
    shell("ln -s /usr/local/qlm/drop/prog '" + kDir + "/gavrel--planted'");
    // This link makes canonical throw. scan's handler logs that as a WARNING, and the other
    // entries are still loaded.
    shell("ln -s /nonexistent '" + kDir + "/gavrel--dangling'");

    // Without the environment log: only the warning reaches the console.
    const auto quiet = run("--linked");
    // Without the trace log only WARNING records are printed, and here the dangling link gives the
    // only one.
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err,
              "WARNING: boost::filesystem::canonical: No such file or directory: \"" + kDir + "/gavrel--dangling\"\n");
    // The target that was checked runs: the script sees its path.
    EXPECT_EQ(quiet.out, "/usr/local/qlm/lib/prog\n");

    // With tracing on, every refusal and every acceptance shows up on the standard error stream.
    const auto traced = run("--owner", kTrace);
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(traced.out, kDir + "/gavrel--owner\n--owner\n");
    // Paths are printed in double quotes inside the records of the file check.
    const std::string quoted = "'\"" + kDir + "/";
    for (const std::string& record : std::vector<std::string>{
             "Skip 'gavrel--plain': bad permissions.",
             "Good file 'gavrel--owner'",
             "Skip 'gavrel--foreign': " + quoted + "gavrel--foreign\"' is not owned by root.",
             "Skip 'gavrel--shared': " + quoted + "gavrel--shared\"' is writable by group or others.",
             "Skip 'gavrel--sub': " + quoted + "gavrel--sub\"' is not a file.",
             "Canonical path '\"/usr/local/qlm/lib/prog\"'.",
             "Add external command '--linked' to '" + kDir + "/gavrel--linked'.",
             "Skip 'gavrel--planted': '\"/usr/local/qlm/drop\"' is writable by group or others.",
             "2 external commands found.",
         })
        EXPECT_THAT(traced.err, HasSubstr("TRACE: " + record + "\n"));
}

// The owner of each link, each directory above it and each directory above its target all count,
// not only the final file.
TEST_F(ExternalCommands, EveryLinkAndDirectoryOnTheWayMustBeRoots) {
    // A user's home, with a link and a root directory in it.
    shell("mkdir -p /usr/local/qlm/lib /usr/local/qlm/links /usr/local/qlm/home/u/bin");
    shell("cat > /usr/local/qlm/lib/prog <<'PROGRAM'\n" + kEcho + "PROGRAM");
    shell("cp /usr/local/qlm/lib/prog /usr/local/qlm/home/u/bin/prog");
    shell("chmod 0755 /usr/local/qlm/lib/prog /usr/local/qlm/home/u/bin/prog");
    // The home directory belongs to another user, so anything below it is refused, even a link to
    // root's file.
    shell("chown 65534 /usr/local/qlm/home/u");
    shell("ln -s /usr/local/qlm/lib/prog /usr/local/qlm/home/u/link");
    // chown -h changes the owner of the link itself. Its target stays root's, yet the entry is
    // still refused.
    shell("ln -s /usr/local/qlm/lib/prog /usr/local/qlm/links/theirs && chown -h 65534 /usr/local/qlm/links/theirs");
    // Root's own chain: relative links, one of them to a directory.
    shell("ln -s lib /usr/local/qlm/current && ln -s ../current/prog /usr/local/qlm/links/prog");
    shell("ln -s /usr/bin/env /usr/local/qlm/links/env");
    const std::vector<std::pair<std::string, std::string>> links{
        {"gavrel--in-home", "/usr/local/qlm/home/u/link"},
        {"gavrel--theirs", "/usr/local/qlm/links/theirs"},
        {"gavrel--under-home", "/usr/local/qlm/home/u/bin/prog"},
        {"gavrel--chain", "/usr/local/qlm/links/prog"},
        {"gavrel--env", "../../../links/env"},
    };
    // gavrel--env uses a target relative to the directory itself.
    for (const auto& [name, target] : links) shell("ln -s '" + target + "' '" + kDir + "/" + name + "'");

    // The -- splits the line into two passes: the first runs the chain and the second runs env.
    const auto result = run("--chain -- --env", kTrace);
    // env rejects --env with status 125, and that status becomes the exit code of the run.
    EXPECT_EQ(result.status, 125);
    // The checked file runs, with the link in the directory as argv[0].
    EXPECT_EQ(result.out, "/usr/local/qlm/lib/prog\n--chain\n");
    // env names itself by argv[0], so its message shows the path of the link in the directory.
    EXPECT_THAT(result.err, HasSubstr(kDir + "/gavrel--env: unrecognized option '--env'"));
    const std::string home = "'\"/usr/local/qlm/home/u\"' is not owned by root.";
    for (const std::string& record : std::vector<std::string>{
             "Skip 'gavrel--in-home': " + home,
             "Skip 'gavrel--theirs': '\"/usr/local/qlm/links/theirs\"' is not owned by root.",
             "Skip 'gavrel--under-home': " + home,
             "Add external command '--chain' to '" + kDir + "/gavrel--chain'.",
             "Add external command '--env' to '" + kDir + "/gavrel--env'.",
             "2 external commands found.",
         })
        EXPECT_THAT(result.err, HasSubstr("TRACE: " + record + "\n"));
}

// The directory is on the way to every entry, so making it world-writable refuses all of them, and
// --set keeps its own action.
TEST_F(ExternalCommands, DirectoryOthersMayWriteToGivesNone) {
    program("gavrel--check");
    shell("chmod 0777 '" + kDir + "'");
    const auto result = run("--set", kTrace);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "set all\n");
    EXPECT_THAT(result.err,
                HasSubstr("TRACE: Skip 'gavrel--check': '\"" + kDir + "\"' is writable by group or others.\n"));
    EXPECT_THAT(result.err, HasSubstr("TRACE: 0 external commands found.\n"));
}

TEST_F(ExternalCommands, UnreadableDirectoryIsWarnedAboutAndGivesNone) {
    // The link points to its own name, so status fails with too many levels of links; load then
    // warns, and the run goes on with no external commands.
    shell("rmdir '" + kDir + "' && ln -s pennick '" + kDir + "'");
    const auto result = run("--set");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "set all\n");
    EXPECT_THAT(result.err,
                HasSubstr("WARNING: boost::filesystem::status: Too many levels of symbolic links: \"" + kDir + "\"\n"));
}

struct RunRow {
    const char* name;
    std::string content; ///< of gavrel--check
    std::string args;
    int status;
    std::string out;
    std::string err; ///< a line of the standard error stream, or none at all
};

// Lets gtest messages name the row that failed.
std::ostream& operator<<(std::ostream& out, const RunRow& row) { return out << row.name; }

class ExternalRuns : public ExternalCommands, public ::testing::WithParamInterface<RunRow> {};

// Each row gives the content of gavrel--check, the arguments, and the expected status, standard
// output and stderr line.
TEST_P(ExternalRuns, EndAsTheProgramDoes) {
    const RunRow& row = GetParam();
    program("gavrel--check", row.content);
    const auto result = run(row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    if (row.err.empty())
        EXPECT_EQ(result.err, "");
    else
        EXPECT_THAT(result.err, HasSubstr(row.err));
}

// Passes are separated by --. With a zero status the later passes still run, while exit 4 ends the
// line after the program and keeps status 4. A program that cannot be started, or that is killed,
// ends the run with status 3 and an ERROR record.
INSTANTIATE_TEST_SUITE_P(
    Programs, ExternalRuns,
    ::testing::Values(RunRow{"gets_the_tokens_of_its_pass", kEcho, "--set -- --check --services nginx -- --set", 0,
                             "set all\n" + kDir + "/gavrel--check\n--check\n--services\nnginx\nset all\n", ""},
                      RunRow{"status_ends_the_line", "#!/bin/sh\nexit 4\n", "--set -- --check -- --set", 4, "set all\n",
                             ""},
                      RunRow{"cannot_be_started", "#!/nonexistent/interpreter\n", "--check", 3, "",
                             "ERROR: failed on execve('" + kDir + "/gavrel--check', ...)"},
                      RunRow{"killed_by_a_signal", "#!/bin/sh\nkill -KILL $$\n", "--check", 3, "",
                             "ERROR: process terminated due to receipt of a signal"}),
    [](const ::testing::TestParamInfo<RunRow>& info) { return std::string(info.param.name); });

TEST_F(ExternalCommands, SameNamesTakeACommandOverUntilTheEnd) {
    // With the letter a added, the file takes over the existing --set command.
    program("gavrel--set--a");
    const auto result = run("--set --services x", "APP_DRIVER_AGAIN=1 ");
    EXPECT_EQ(result.status, 0);
    // The program runs in the application's place; the line parsed again
    // once the application is gone runs the command's own action.
    EXPECT_EQ(result.out, kDir + "/gavrel--set--a\n--set\n--services\nx\nset x\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(ExternalCommands, LongNameAloneDoesNotTakeOverACommandWithALetter) {
    // With its long name alone, the file does not take over --set; the parser refuses it with a
    // warning, and --set keeps its own action.
    program("gavrel--set");
    const auto result = run("--set --services x");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "set x\n");
    EXPECT_EQ(result.err, "WARNING: Can't add the command '--set', because it intersects with the command '--set'.\n");
}

TEST_F(ExternalCommands, LoadingAgainStartsAfresh) {
    // Each load replaces --set and adds --check. APP_DRIVER_LOADS=2 makes the driver load twice.
    program("gavrel--a--set");
    program("gavrel--check");
    const auto result = run("--set", kTrace + "APP_DRIVER_LOADS=2 APP_DRIVER_AGAIN=1 ");
    EXPECT_EQ(result.status, 0);
    // The program runs once, in place of --set; the second parse, made once the application is
    // gone, gets the command's own action back.
    EXPECT_EQ(result.out, kDir + "/gavrel--a--set\n--set\nset all\n");
    const std::string found = "TRACE: 2 external commands found.\n";
    const auto first = result.err.find(found);
    ASSERT_NE(first, std::string::npos) << result.err;
    // Finding the count a second time after the first shows that the reload saw the same two
    // entries, not the commands made by the first load.
    EXPECT_NE(result.err.find(found, first + 1), std::string::npos) << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("WARNING")));
}

} // namespace
