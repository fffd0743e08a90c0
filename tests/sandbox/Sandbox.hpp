#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quelm::test {

/// What a command run in the sandbox left behind.
struct SandboxRun {
    int status = -1; ///< exit status, or 128 + signal
    std::string out; ///< standard output
    std::string err; ///< standard error
};

/// A throwaway copy of the server's file system for one test: the real paths
/// (/etc, /usr, /var, /root) are writable inside, the host never changes, and
/// the panel's tools are fakes that answer from state() and record calls().
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// True when a private mount namespace with overlays can be made here.
    static bool available();

    /// The directory outside the overlays through which results come back
    /// (known as $SANDBOX_DIR inside).
    const std::filesystem::path& dir() const { return dir_; }

    /// Adds a bash snippet that runs inside, before the command, in order.
    Sandbox& setup(const std::string& script);
    /// Writes a state file of the fakes (relative to dir()/state).
    Sandbox& state(const std::string& relPath, const std::string& content);
    /// Marks a service as known to the fake service-control tool.
    Sandbox& service(const std::string& name, bool enabled, bool running);
    /// Sets what the fake server-preferences tool prints and its status.
    Sandbox& hestorn(const std::string& output, int status = 0);

    /// Runs a bash command inside; may be called more than once, each run in
    /// a fresh namespace (files written inside do not carry over).
    SandboxRun run(const std::string& command);

    /// The calls recorded by the fakes, one "tool args..." line each.
    std::vector<std::string> calls() const;
    /// Reads a file below dir().
    std::string read(const std::string& relPath) const;

private:
    std::filesystem::path dir_;
    std::vector<std::string> setups_;
};

/// Bash for a setup snippet: user and group look-ups read /etc/passwd and
/// /etc/group only, so the accounts a test writes there are the ones found.
constexpr const char* kLocalAccounts = "sed -i 's/^\\(passwd\\|group\\):.*/\\1: files/' /etc/nsswitch.conf\n";

/// The built gavrel program, for end-to-end tests.
std::string gavrelPath();
/// Puts text into a file, creating its directory.
void writeFile(const std::filesystem::path& path, const std::string& content);
/// Reads a whole file; empty when it does not exist.
std::string readFile(const std::filesystem::path& path);
/// The names in a directory, sorted, so that a file left behind shows.
std::vector<std::string> namesIn(const std::filesystem::path& dir);

} // namespace quelm::test

/// Skips the test when no sandbox can be made, except in CI, where it fails.
#define REQUIRE_SANDBOX()                                                                                              \
    do {                                                                                                               \
        if (!::quelm::test::Sandbox::available()) {                                                                    \
            const char* ci = std::getenv("CI");                                                                        \
            if (ci && std::string(ci) == "true")                                                                       \
                FAIL() << "the test sandbox cannot be made (root and unshare "                                         \
                          "with overlay mounts are needed)";                                                           \
            GTEST_SKIP() << "the test sandbox needs root, unshare and overlayfs";                                      \
        }                                                                                                              \
    } while (0)
