#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sandbox/Sandbox.hpp"

namespace quelm::test {

/// A panel server in the sandbox for the built tool: the panel's web server
/// (running) and its settings directory, the panel-wide values, and on
/// request nginx and Apache. After each run the kept files come back out
/// with their modes.
class ServerTest : public ::testing::Test {
public:
    void SetUp() override {
        REQUIRE_SANDBOX();
        box.setup("mkdir -p /etc/korrin/conf.d /var/lib/quelm");
        box.service("korrin", true, true);
        box.hestorn(kPanelWide);
    }

    static constexpr const char* kPanelWide = "ssl-protocols: TLSv1.1 TLSv1.2\nssl-ciphers: HIGH:!aNULL\n";

    ServerTest& nginx(bool running = true) {
        box.setup("mkdir -p /etc/nginx/conf.d && echo 'events {}' > /etc/nginx/nginx.conf");
        box.service("nginx", true, running);
        return *this;
    }

    ServerTest& apache(bool running = true) {
        box.setup("install_fake apachectl /usr/sbin/apache2ctl && mkdir -p /etc/httpd/conf.d");
        box.service("httpd", true, running);
        return *this;
    }

    /// Puts a file at its real path before the run.
    ServerTest& file(const std::string& path, const std::string& content) {
        const std::string copy = "in/" + std::to_string(inputs++);
        writeFile(box.dir() / copy, content);
        box.setup("mkdir -p \"$(dirname '" + path + "')\" && cp \"$SANDBOX_DIR/" + copy + "\" '" + path + "'");
        return *this;
    }

    /// Puts the openssl wrapper first in PATH: it records every call, fakes
    /// "dhparam" and leaves the rest to the real tool.
    ServerTest& openssl() {
        box.setup("install_fake openssl /usr/local/sbin/openssl");
        prelude = "export PATH=/usr/local/sbin:$PATH\n";
        return *this;
    }

    /// Brings one more regular file out after each run.
    ServerTest& keep(const std::string& path) {
        kept.push_back(path);
        return *this;
    }

    /// Brings the names in a directory out after each run (see listing).
    ServerTest& list(const std::string& dir) {
        listed.push_back(dir);
        return *this;
    }

    /// Runs a bash script in which `gavrel` runs the built tool; its status
    /// is that of the script's last command.
    SandboxRun run(const std::string& script) {
        std::string command =
            "umask 022\n" + prelude + "gavrel() { '" + gavrelPath() + "' \"$@\"; }\n" + script + "\nrc=$?\n";
        for (const std::string& dir : listed)
            command += "mkdir -p \"$SANDBOX_DIR/out" + dir + "\"; ls -A '" + dir + "' > \"$SANDBOX_DIR/out" + dir +
                       "/.list\" 2>/dev/null\n";
        for (const std::string& path : kept)
            command += "if [ -f '" + path + "' ]; then mkdir -p \"$SANDBOX_DIR/out$(dirname '" + path + "')\"; cp '" +
                       path + "' \"$SANDBOX_DIR/out" + path + "\"; stat -c '%a' '" + path + "' > \"$SANDBOX_DIR/out" +
                       path + ".mode\"; fi\n";
        return box.run(command + "exit $rc\n");
    }

    bool exists(const std::string& path) const { return std::filesystem::exists(box.dir() / ("out" + path)); }
    std::string content(const std::string& path) const { return box.read("out" + path); }
    std::string mode(const std::string& path) const { return box.read("out" + path + ".mode"); }
    /// A listed directory's names after the run, one a line.
    std::string listing(const std::string& dir) const { return box.read("out" + dir + "/.list"); }

    /// The recorded calls of one fake tool.
    std::vector<std::string> callsOf(const std::string& tool) const {
        std::vector<std::string> found;
        for (const std::string& call : box.calls())
            if (call.rfind(tool + " ", 0) == 0) found.push_back(call);
        return found;
    }

    Sandbox box;
    int inputs = 0;
    std::string prelude;
    std::vector<std::string> listed;
    std::vector<std::string> kept{"/etc/nginx/conf.d/ssl.conf", "/etc/httpd/conf.d/ssl.conf",
                                  "/etc/korrin/conf.d/ssl.conf", "/var/lib/quelm/ssl_nginx.conf",
                                  "/var/lib/quelm/ssl_apache.conf"};
};

} // namespace quelm::test
