#pragma once

#include <string>
#include <system_error>
#include <vector>

#include <boost/process/exception.hpp>

#include "process/Service.hpp"

namespace quelm::test {

/// A service whose state, version and reload answer are set by the test, in
/// place of the panel's control tool.
class FakeService : public quelm::process::Service {
public:
    FakeService() : Service("fake") {}

    bool running = false;
    /// The control tool cannot be run: state detection raises the launch error.
    bool toolMissing = false;
    /// What the control tool answers to "reload".
    bool reloadAnswer = true;
    std::vector<int> versionNumbers;
    int reloads = 0;

    bool reload() override {
        ensureInstalled();
        ++reloads;
        return reloadAnswer;
    }

protected:
    void detectInstalled(Info& info) override {
        resetState(info);
        info.installed = info.installedKnown = true;
    }
    void detectState(Info& info) override {
        resetState(info);
        if (toolMissing)
            throw boost::process::process_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                                "failed on execve('quelmrc', ...)");
        info.running = running;
        info.stateKnown = true;
    }
    void detectVersion(Info& info) override {
        info.version = versionNumbers;
        info.versionString.clear();
        for (int n : versionNumbers) info.versionString += (info.versionString.empty() ? "" : ".") + std::to_string(n);
        info.versionKnown = true;
    }
};

} // namespace quelm::test
