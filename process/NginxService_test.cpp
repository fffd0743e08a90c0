/*
 * Checks the nginx installation test over several file layouts, asking both the cached query and
 * ensure for each.
 */
#include "process/NginxService.hpp"

#include <gtest/gtest.h>

#include "process/testing/ServiceDriver.hpp"

using namespace quelm::test;

namespace {

TEST(NginxService, InstalledOnlyWithARegularConfigurationFile) {
    REQUIRE_SANDBOX();
    // Cases: a plain file, a directory in its place, a link to a file, nothing at all, and a link
    // to itself.
    const struct {
        const char* setup;
        const char* out;
    } cases[] = {
        {"mkdir -p /etc/nginx && touch /etc/nginx/nginx.conf", "installed true\nensure ok\n"},
        {"mkdir -p /etc/nginx/nginx.conf", "installed false\nensure error: Service 'nginx' is not installed.\n"},
        {"mkdir -p /etc/nginx /srv && touch /srv/n.conf && ln -s /srv/n.conf /etc/nginx/nginx.conf",
         "installed true\nensure ok\n"},
        {"true", "installed false\nensure error: Service 'nginx' is not installed.\n"},
        // A status query that fails otherwise is an error for the action.
        {"mkdir -p /etc/nginx && ln -s nginx.conf /etc/nginx/nginx.conf",
         "installed false\nensure error: boost::filesystem::status: Too many levels of symbolic "
         "links: \"/etc/nginx/nginx.conf\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        // A fresh sandbox per case keeps the layouts apart.
        Sandbox box;
        box.setup(c.setup);
        // installed swallows a status error and answers false, while ensure lets the same error
        // through.
        const SandboxRun r = probeService(box, "nginx", "installed ensure");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

} // namespace
