#include "tests/sandbox/Sandbox.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quelm::test {

namespace {

const char* const kScript = QUELM_SOURCE_DIR "/tests/sandbox/sandbox";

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
    std::sort(names.begin(), names.end());
    return names;
}

std::string gavrelPath() { return QUELM_BINARY_DIR "/gavrel/gavrel"; }

Sandbox::Sandbox() {
    std::string templ = (fs::temp_directory_path() / "gavrel-test.XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    fs::create_directories(dir_ / "state");
}

Sandbox::~Sandbox() {
    std::error_code ec;
    if (!std::getenv("SANDBOX_KEEP")) fs::remove_all(dir_, ec);
}

bool Sandbox::available() {
    static const bool ok = [] {
        if (geteuid() != 0) return false;
        Sandbox probe;
        return probe.run("test -w /etc && test ! -e /usr/local/qlm/bin/none").status == 0;
    }();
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
    std::string line = std::string("'") + kScript + "' '" + dir_.string() + "'";
    for (std::size_t i = 0; i < setups_.size(); ++i) {
        const fs::path file = dir_ / ("setup" + std::to_string(i) + ".sh");
        writeFile(file, setups_[i]);
        line += " '" + file.string() + "'";
    }
    writeFile(dir_ / "command.sh", command);
    line += " -- bash '" + (dir_ / "command.sh").string() + "' > '" +
            (dir_ / "stdout").string() + "' 2> '" + (dir_ / "stderr").string() + "'";
    SandboxRun result;
    result.status = decodeStatus(std::system(line.c_str()));
    result.out = readFile(dir_ / "stdout");
    result.err = readFile(dir_ / "stderr");
    return result;
}

std::vector<std::string> Sandbox::calls() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(dir_ / "calls.log"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string Sandbox::read(const std::string& relPath) const { return readFile(dir_ / relPath); }

} // namespace quelm::test
