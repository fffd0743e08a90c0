#include "gavrel/modules/Module.hpp"

#include <memory>
#include <stdexcept>

#include <gmock/gmock.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/modules/testing/FakeService.hpp"
#include "log/testing/LogCapture.hpp"

using quelm::test::FakeService;
using quelm::test::LogCapture;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

/// A module whose handler and commit answer as the test says.
class FakeModule : public Module {
public:
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    bool handlerAsks = false;
    bool handlerThrows = false;
    bool commitChanges = false;
    bool commitThrows = false;

    bool isInstalled() override { return true; }
    bool onSetDhParam(unsigned) override {
        if (handlerThrows) throw std::runtime_error("no such size");
        return handlerAsks;
    }
    std::shared_ptr<quelm::process::Service> getService() override { return service; }
    bool commit() override {
        if (commitThrows) throw std::runtime_error("disk full");
        return commitChanges;
    }
};

/// A module that overrides no handler.
class BareModule : public Module {
public:
    bool isInstalled() override { return true; }
    bool commit() override { return false; }
};

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { changedServices().clear(); }
    void TearDown() override { changedServices().clear(); }

    quelm::test::ApplicationDouble app;
};

enum class Service { None, Stopped, Running, ToolMissing };

struct ReloadCase {
    const char* name;
    bool handlerAsks;
    bool commitChanges;
    bool commitThrows;
    Service service;
    bool reloadAnswer;
    bool result;
    int reloads;
    std::vector<std::string> log;
};

void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }

const ReloadCase kReloadCases[] = {
    {"NothingChanged", false, false, false, Service::Running, true, true, 0, {"DEBUG: ===> no changes."}},
    {"CommitChanged", false, true, false, Service::Running, true, true, 1, {}},
    {"HandlerAskedWithoutChange", true, false, false, Service::Running, true, true, 1, {}},
    {"NoServiceToReload", false, true, false, Service::None, true, true, 0, {"DEBUG: ===> no service to reload."}},
    {"StoppedStaysStopped",
     false,
     true,
     false,
     Service::Stopped,
     true,
     true,
     0,
     {"DEBUG: ===> service is stopped, no reload."}},
    {"ReloadRefusedIsOnlyAWarning",
     false,
     true,
     false,
     Service::Running,
     false,
     true,
     1,
     {"WARNING: ===> error on service reload."}},
    {"ControlToolMissingIsAFailure",
     false,
     true,
     false,
     Service::ToolMissing,
     true,
     false,
     0,
     {"ERROR: failed to configure 'svc': failed on execve('quelmrc', ...): No such file or directory"}},
    {"CommitFailure",
     true,
     false,
     true,
     Service::Running,
     true,
     false,
     0,
     {"DEBUG: ===> failed to configure 'svc': disk full"}},
};

class ModuleReload : public ModuleTest, public ::testing::WithParamInterface<ReloadCase> {};

} // namespace

TEST_P(ModuleReload, CommitsThenReloadsOnlyARunningChangedService) {
    const ReloadCase& c = GetParam();
    FakeModule module;
    module.handlerAsks = c.handlerAsks;
    module.commitChanges = c.commitChanges;
    module.commitThrows = c.commitThrows;
    module.service->running = c.service == Service::Running;
    module.service->toolMissing = c.service == Service::ToolMissing;
    module.service->reloadAnswer = c.reloadAnswer;
    std::shared_ptr<FakeService> service = module.service;
    if (c.service == Service::None) module.service.reset();
    module.setDhParam("svc", 2048);

    LogCapture log;
    EXPECT_EQ(module.reload("svc"), c.result);
    EXPECT_EQ(service->reloads, c.reloads);
    EXPECT_THAT(log.lines(), ElementsAreArray(c.log));
    EXPECT_EQ(quelm::test::exitCode(), c.result ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleReload, ::testing::ValuesIn(kReloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, WrappersRecordEveryCallThatReturned) {
    FakeModule module;
    module.setDhParam("svc", 2048);
    module.handlerAsks = true;
    module.setDhParam("other", 4096);
    EXPECT_THAT(changedServices(), ElementsAre("svc", "other"));
}

TEST_F(ModuleTest, HandlerFailureIsReportedAndLeavesTheServiceUnrecorded) {
    FakeModule module;
    module.service->running = true;
    module.handlerAsks = true;
    module.setDhParam("svc", 2048);
    module.handlerThrows = true;
    {
        LogCapture log;
        module.setDhParam("bad", 1);
        EXPECT_THAT(log.lines(), ElementsAre("DEBUG: ===> failed to configure 'bad': no such size"));
    }
    EXPECT_EQ(quelm::test::exitCode(), 1);
    EXPECT_EQ(quelm::test::lastReason(), "failed to configure 'bad': no such size");
    EXPECT_THAT(changedServices(), ElementsAre("svc"));
    // The earlier request for a reload survives the failure.
    EXPECT_TRUE(module.reload("svc"));
    EXPECT_EQ(module.service->reloads, 1);
}

TEST_F(ModuleTest, ReloadForgetsTheRequestOnceCommitted) {
    FakeModule module;
    module.service->running = true;
    module.handlerAsks = true;
    module.setDhParam("svc", 2048);
    EXPECT_TRUE(module.reload("svc"));
    LogCapture log;
    EXPECT_TRUE(module.reload("svc"));
    EXPECT_EQ(module.service->reloads, 1);
    EXPECT_THAT(log.lines(), ElementsAre("DEBUG: ===> no changes."));
}

TEST_F(ModuleTest, FailedCommitKeepsTheRequestForTheNextReload) {
    FakeModule module;
    module.service->running = true;
    module.handlerAsks = true;
    module.setDhParam("svc", 2048);
    module.commitThrows = true;
    EXPECT_FALSE(module.reload("svc"));
    module.commitThrows = false;
    EXPECT_TRUE(module.reload("svc"));
    EXPECT_EQ(module.service->reloads, 1);
}

TEST_F(ModuleTest, HandlersThatAreNotOverriddenSayNotSupported) {
    BareModule module;
    LogCapture log;
    module.setProtocol("svc", Protocol{{"TLSv1.2"}, {"HIGH"}});
    module.setTlsCompression("svc", false);
    module.setDhParam("svc", 2048);
    module.setCertificate("svc", quelm::files::emptyFileHandle());
    EXPECT_THAT(log.lines(),
                ElementsAre("DEBUG: ===> at the moment, protocols and ciphers management is not supported.",
                            "DEBUG: ===> at the moment, TLS compression management is not supported.",
                            "DEBUG: ===> at the moment, DH param size management is not supported.",
                            "DEBUG: ===> at the moment, SSL certificate management is not supported."));
    EXPECT_THAT(changedServices(), ElementsAre("svc", "svc", "svc", "svc"));
    EXPECT_EQ(module.getService(), nullptr);
}
