#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "process/Service.hpp"

namespace quelm::test {

/// A service whose state, version and reload answer are set by the test, in
/// place of the panel's control tool.
class FakeService : public quelm::process::Service {
public:
    FakeService() : Service("fake") {}

    bool running = false;
    /// The control tool cannot be run: state detection raises.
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
        if (toolMissing) throw std::runtime_error("control tool cannot be run");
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
