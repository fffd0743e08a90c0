#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/modules/testing/DriverRun.hpp"
#include "gavrel/modules/testing/FakeService.hpp"
#include "gavrel/modules/Module.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/sandbox/Sandbox.hpp"

namespace quelm::test {

/// A module's configuration file in a fresh directory and a running fake
/// service, with an application to take failures and an empty change list.
class ModuleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        changedServices().clear();
        service->running = true;
    }
    void TearDown() override { changedServices().clear(); }

    std::string content() const { return dir.read("ssl.conf"); }

    quelm::test::ApplicationDouble app;
    quelm::test::TempDir dir;
    const std::string path = dir.path("ssl.conf").string();
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
};

/// Runs the module driver with `ops` inside the sandbox and copies `file`, if
/// it exists afterwards, into the sandbox directory.
inline SandboxRun runModuleDriver(Sandbox& box, const std::string& ops, const std::string& file) {
    return runDriverThen(box, ops, "cp '" + file + R"(' "$SANDBOX_DIR" 2>/dev/null)");
}

} // namespace quelm::test
