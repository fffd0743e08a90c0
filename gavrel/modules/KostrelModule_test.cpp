/*
 * Tests the installer-file module on a scratch file. In a sandbox, it rewrites or removes root's
 * passwd line, then checks where the file lands and whether the module counts as installed.
 */
#include "gavrel/modules/KostrelModule.hpp"

#include <fstream>

#include <gmock/gmock.h>

#include "gavrel/modules/testing/DriverRun.hpp"
#include "gavrel/modules/testing/ModuleFileTest.hpp"

namespace {

class KostrelModuleTest : public quelm::test::ModuleFileTest {
protected:
    KostrelModule module{path};
};

const Protocol kProtocol{{"TLSv1.1", "TLSv1.2"}, {"a", "b"}};

} // namespace

TEST_F(KostrelModuleTest, NewFileHoldsBothVariables) {
    module.setProtocol("kostrel", kProtocol);
    EXPECT_TRUE(module.reload("kostrel"));
    EXPECT_EQ(content(), "SSL_PROTOCOLS=TLSv1.1 TLSv1.2\nSSL_CIPHERS=a:b\n");
}

// An existing variable is rewritten where it stands and the other lines are kept, while a variable
// that is missing is appended at the end.
TEST_F(KostrelModuleTest, ExistingVariableIsSetInPlaceAndOtherLinesStay) {
    std::ofstream(path) << "# installer settings\nMIRROR=local\nSSL_CIPHERS=RC4\nDEBUG=0\n";
    module.setProtocol("kostrel", kProtocol);
    EXPECT_TRUE(module.commit());
    EXPECT_EQ(content(), "# installer settings\nMIRROR=local\nSSL_CIPHERS=a:b\nDEBUG=0\n"
                         "SSL_PROTOCOLS=TLSv1.1 TLSv1.2\n");

    module.setProtocol("kostrel", kProtocol);
    // Setting the same values again leaves the file as it is, so commit reports no change.
    EXPECT_FALSE(module.commit());
}

TEST_F(KostrelModuleTest, InstalledWhenItsFileIsKnown) {
    EXPECT_TRUE(module.isInstalled());
    // An empty path means no file to configure, so the module is not installed.
    EXPECT_FALSE(KostrelModule("").isInstalled());
}

namespace {

struct RootEntry {
    const char* name;
    const char* passwdLine; ///< replaces root's line; empty removes it
    bool installed;
};

// Printing only the case name keeps the parameterized test output readable.
void PrintTo(const RootEntry& e, std::ostream* os) { *os << e.name; }

class KostrelRootEntry : public ::testing::TestWithParam<RootEntry> {};

} // namespace

/// The file's place comes from root's entry in the user database.
TEST_P(KostrelRootEntry, FileLiesInRootsHomeDirectory) {
    REQUIRE_SANDBOX();
    quelm::test::Sandbox box;
    const std::string line = GetParam().passwdLine;
    // An empty passwdLine deletes root's entry; any other value replaces root's whole line.
    box.setup(quelm::test::kLocalAccounts + (line.empty() ? std::string("sed -i '/^root:/d' /etc/passwd")
                                                          : "sed -i 's|^root:.*|" + line + "|' /etc/passwd"));
    if (!GetParam().installed) {
        // The services filter keeps the commands away from it.
        const auto r = quelm::test::runDriverThen(box, "installed kostrel");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "installed kostrel no\nexit 0\n");
        return;
    }
    const auto r = quelm::test::runDriverThen(box, "installed kostrel protocol kostrel TLSv1.2 HIGH commit",
                                              quelm::test::keep("/root/.kostrelrc", "kostrelrc"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The module has no service, so reload logs that and still reports success.
    EXPECT_EQ(r.out, "DEBUG: ===> no service to reload.\n"
                     "installed kostrel yes\n"
                     "reload kostrel ok\n"
                     "exit 0\n");
    EXPECT_EQ(box.read("kostrelrc"), "SSL_PROTOCOLS=TLSv1.2\nSSL_CIPHERS=HIGH\n");
}

INSTANTIATE_TEST_SUITE_P(Entries, KostrelRootEntry,
                         ::testing::Values(RootEntry{"Plain", "root:x:0:0:root:/root:/bin/bash", true},
                                           RootEntry{"TrailingSlash", "root:x:0:0:root:/root/:/bin/bash", true},
                                           RootEntry{"NoHome", "root:x:0:0:root::/bin/bash", false},
                                           RootEntry{"NoRoot", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });
