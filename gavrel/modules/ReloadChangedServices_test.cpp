/*
 * Tests reloadChangedServices against two counting modules registered under test names. It checks
 * that duplicates are reloaded once each in byte order, with the callback run before each reload,
 * and that the list ends empty. It also checks that a commit that throws marks only its own
 * service failed and sets exit code 1 with the reason.
 */
#include "gavrel/modules/ReloadChangedServices.hpp"

#include <stdexcept>

#include <gmock/gmock.h>

#include "app/testing/ApplicationDouble.hpp"
#include "gavrel/modules/ModuleRegistry.hpp"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

/// A module that counts its commits; one that fails when told to.
class CountingModule : public Module {
public:
    int commits = 0;
    bool fails = false;

    bool isInstalled() override { return true; }
    bool commit() override {
        ++commits;
        // The failure comes as a throw, and its message ends the reported reason "failed to
        // configure 't-alpha': disk full".
        if (fails) throw std::runtime_error("disk full");
        return true;
    }
};

/// Two test services in the registry and an empty change list.
class ReloadChangedServicesTest : public ::testing::Test {
protected:
    ReloadChangedServicesTest() {
        // The lambdas capture this, so the destructor must erase them from the registry before the
        // fixture's modules are destroyed.
        moduleRegistry()["t-alpha"] = [this]() -> Module& { return alpha; };
        moduleRegistry()["t-beta"] = [this]() -> Module& { return beta; };
        changedServices().clear();
    }
    ~ReloadChangedServicesTest() override {
        moduleRegistry().erase("t-alpha");
        moduleRegistry().erase("t-beta");
        changedServices().clear();
    }

    // Records the exit code and reason that the failure report sets, which the failure test reads
    // back.
    quelm::test::ApplicationDouble app;
    CountingModule alpha;
    CountingModule beta;
};

// Flattens results to "name ok" or "name failed" strings, so that one matcher checks order and
// outcome together.
std::vector<std::string> outcomes(const std::vector<ReloadResult>& results) {
    std::vector<std::string> list;
    for (const ReloadResult& result : results) list.push_back(result.service + (result.ok ? " ok" : " failed"));
    return list;
}

TEST_F(ReloadChangedServicesTest, EachServiceOnceInByteOrderThenTheListIsEmpty) {
    changedServices() = {"t-beta", "t-alpha", "t-beta", "t-alpha"};
    std::vector<std::string> started;
    const auto results = reloadChangedServices([&](const std::string& name) { started.push_back(name); });
    EXPECT_THAT(started, ElementsAre("t-alpha", "t-beta"));
    EXPECT_THAT(outcomes(results), ElementsAre("t-alpha ok", "t-beta ok"));
    EXPECT_EQ(alpha.commits, 1);
    EXPECT_EQ(beta.commits, 1);
    EXPECT_THAT(changedServices(), IsEmpty());
    // A second run on the emptied list reloads nothing.
    EXPECT_THAT(reloadChangedServices(), IsEmpty());
}

TEST_F(ReloadChangedServicesTest, AFailureIsReportedAndTheOthersGoOn) {
    alpha.fails = true;
    changedServices() = {"t-beta", "t-alpha"};
    EXPECT_THAT(outcomes(reloadChangedServices()), ElementsAre("t-alpha failed", "t-beta ok"));
    EXPECT_EQ(beta.commits, 1);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(app.lastReason(), "failed to configure 't-alpha': disk full");
    EXPECT_THAT(changedServices(), IsEmpty());
}

} // namespace
