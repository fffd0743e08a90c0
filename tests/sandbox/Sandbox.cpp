/*
 * Builds a sandbox for each test by writing setup snippets, a command and the fake tools' state
 * into a temporary directory, then starting the sandbox script on them and collecting what it left
 * behind. The constructor makes the directory and its state subdirectory. setup(), state(),
 * service() and hestorn() only record or write there; nothing runs until run() hands every setup
 * file and command.sh to the script. Output, errors and calls.log come back as files in the same
 * directory and are read after the child ends. available() checks the host once per process.
 */
#include "tests/sandbox/Sandbox.hpp"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quelm::test {

namespace {

const char* const kScript = QUELM_SOURCE_DIR "/tests/sandbox/sandbox";

/// Whether `name` is an executable in one of the directories of PATH.
bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to "/usr/bin:/bin"; empty entries, as in "/a::/b", are skipped
    // rather than read as the current directory.
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && ::access((d + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

/// Mounts what the sandbox mounts, an overlay over /etc with its layers on a
/// tmpfs, in a private mount namespace of a child that exits at once: only
/// system calls, so that asking costs a fork and no program start.
bool overlayMountable() {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const bool ok =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("gavrel-probe", "/tmp", "tmpfs", 0, "mode=0700") == 0 && ::mkdir("/tmp/upper", 0700) == 0 &&
            ::mkdir("/tmp/work", 0700) == 0 &&
            ::mount("gavrel-probe", "/etc", "overlay", 0, "lowerdir=/etc,upperdir=/tmp/upper,workdir=/tmp/work") == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Retries only when interrupted; any other waitpid error counts as not mountable.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Maps a waitpid status to a shell-style number: exit 7 gives 7, a kill by signal 9 gives 137, and
// -1 (nothing waited for) or a stopped child gives -1.
int decodeStatus(int status) {
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

void writeFile(const fs::path& path, const std::string& content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator yields entries in no set order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string gavrelPath() { return QUELM_BINARY_DIR "/gavrel/gavrel"; }

Sandbox::Sandbox() {
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and end in
    // exactly those six characters.
    std::string templ = (fs::temp_directory_path() / "gavrel-test.XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    fs::create_directories(dir_ / "state");
}

Sandbox::~Sandbox() {
    std::error_code ec;
    // Setting SANDBOX_KEEP leaves the directory for inspection; the error_code form keeps a failed
    // removal from throwing out of the destructor.
    if (!std::getenv("SANDBOX_KEEP")) fs::remove_all(dir_, ec);
}

bool Sandbox::available() {
    // Computed once per process; the checks short-circuit, so the probe fork only happens for root
    // with the script, unshare and mount present.
    static const bool ok =
        ::geteuid() == 0 && ::access(kScript, X_OK) == 0 && onPath("unshare") && onPath("mount") && overlayMountable();
    return ok;
}

Sandbox& Sandbox::setup(const std::string& script) {
    setups_.push_back(script);
    return *this;
}

Sandbox& Sandbox::state(const std::string& relPath, const std::string& content) {
    writeFile(dir_ / "state" / relPath, content);
    return *this;
}

Sandbox& Sandbox::service(const std::string& name, bool enabled, bool running) {
    const fs::path svc = dir_ / "state" / "services" / name;
    fs::create_directories(svc);
    // Both markers are removed first, so a repeated call with other flags replaces the earlier
    // state instead of adding to it.
    fs::remove(svc / "enabled");
    fs::remove(svc / "running");
    if (enabled) writeFile(svc / "enabled", "");
    if (running) writeFile(svc / "running", "");
    return *this;
}

Sandbox& Sandbox::hestorn(const std::string& output, int status) {
    state("hestorn/show.out", output);
    return state("hestorn/show.rc", std::to_string(status));
}

SandboxRun Sandbox::run(const std::string& command) {
    std::vector<std::string> args{kScript, dir_.string()};
    // Setup files are rewritten on every run and numbered by position, so the script receives them
    // in the order setup() was called.
    for (std::size_t i = 0; i < setups_.size(); ++i) {
        const fs::path file = dir_ / ("setup" + std::to_string(i) + ".sh");
        writeFile(file, setups_[i]);
        args.push_back(file.string());
    }
    writeFile(dir_ / "command.sh", command);
    // The script gets its arguments as: directory, setup files, "--", then "bash command.sh".
    for (const char* arg : {"--", "bash"}) args.push_back(arg);
    args.push_back((dir_ / "command.sh").string());

    // Started directly rather than through a shell: one program fewer a run.
    const std::string out = (dir_ / "stdout").string();
    const std::string err = (dir_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each run truncates stdout and stderr, so a result never holds text from an earlier run.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // argv points into the strings in args, which must stay alive and unchanged until posix_spawn
    // returns.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    SandboxRun result;
    pid_t pid = -1;
    // environ is passed on, so variables such as PATH and CI reach the script.
    const int spawned = posix_spawn(&pid, kScript, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = -1;
        // If the wait fails for a reason other than EINTR, status stays -1 and decodeStatus
        // reports -1.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        result.status = decodeStatus(status);
    }
    // When the spawn fails, status stays -1 and these reads find missing or empty files, which
    // give empty text.
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

std::vector<std::string> Sandbox::calls() const {
    std::vector<std::string> lines;
    // A missing calls.log reads as empty, so a run in which no fake was called gives an empty
    // list.
    std::istringstream in(readFile(dir_ / "calls.log"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string Sandbox::read(const std::string& relPath) const { return readFile(dir_ / relPath); }

} // namespace quelm::test
