#include "files/RootWay.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <boost/algorithm/string/replace.hpp>
#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace {

namespace fs = std::filesystem;

/// A way built in the test's own directory ($d), root's and 0700 in the
/// sticky temporary directory, and walked for a file.
struct WayCase {
    const char* name;
    const char* setup;   ///< bash, run in $d
    const char* path;    ///< below $d
    Links last;          ///< what is done with a link at the end
    const char* refusal; ///< what refusal() says; "" when only root controls the way
    const char* file;    ///< where the path leads, below $d
    Rule rule = Rule::File;
};

void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

class FileWays : public ::testing::TestWithParam<WayCase> {};

TEST_P(FileWays, AreRootsOnlyWhenNoOneElseCanChangeThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving entries away needs root";
    const WayCase& c = GetParam();
    const quelm::test::TempDir temp;
    const fs::path d = temp.path("x").parent_path();
    ASSERT_TRUE(temp.shell(c.setup));
    const RootWay way = traceRootWay((d / c.path).string(), c.rule, c.last);
    const auto inD = [&](const char* text) {
        return boost::algorithm::replace_all_copy(std::string(text), "$d", d.string());
    };
    EXPECT_EQ(refusal(way), inD(c.refusal));
    EXPECT_EQ(way.file, (d / c.file).string());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileWays,
    ::testing::Values(
        WayCase{"RootsDirectories", "mkdir a && touch a/f", "a/f", Links::Follow, "", "a/f"},
        WayCase{"MissingFileInRootsDirectory", "mkdir a", "a/f", Links::Follow, "", "a/f"},
        // The file itself may be anyone's: only the way to it is judged.
        WayCase{"AnotherUsersFile", "mkdir a && touch a/f && chown 1000 a/f && chmod 666 a/f", "a/f", Links::Follow, "",
                "a/f"},
        WayCase{"AnotherUsersDirectory", "mkdir a && chown 1000 a", "a/f", Links::Follow,
                "'$d/a' on its way is not owned by root", "a/f"},
        WayCase{"DirectoryWritableByOthers", "mkdir a && chmod 757 a", "a/f", Links::Follow,
                "'$d/a' on its way is writable by group or others", "a/f"},
        WayCase{"DirectoryWritableByItsGroup", "mkdir a && chgrp 1000 a && chmod 775 a", "a/f", Links::Follow,
                "'$d/a' on its way is writable by group or others", "a/f"},
        WayCase{"DirectoryWritableByGroupRoot", "mkdir a && chgrp 0 a && chmod 775 a", "a/f", Links::Follow, "", "a/f"},
        // With an ACL the group bits are its mask: they show root's group
        // writing where a named user or group may write.
        WayCase{"AclLetsAUserWrite", "mkdir a && chgrp 0 a && chmod 775 a && setfacl -m u:65534:rwx a", "a/f",
                Links::Follow, "'$d/a' on its way is writable by others through its ACL", "a/f"},
        WayCase{"AclLetsAGroupWrite", "mkdir a && chgrp 0 a && chmod 775 a && setfacl -m g:65534:rwx a", "a/f",
                Links::Follow, "'$d/a' on its way is writable by others through its ACL", "a/f"},
        WayCase{"AclLetsAUserOnlyRead", "mkdir a && chgrp 0 a && chmod 775 a && setfacl -m u:65534:rx a", "a/f",
                Links::Follow, "", "a/f"},
        WayCase{"AclLetsRootWrite", "mkdir a && chgrp 0 a && chmod 775 a && setfacl -m u:0:rwx,g:0:rwx a", "a/f",
                Links::Follow, "", "a/f"},
        WayCase{"AnotherUsersDirectoryHigherUp", "mkdir -p u/a && chown 1000 u", "u/a/f", Links::Follow,
                "'$d/u' on its way is not owned by root", "u/a/f"},
        // Others may make names in a sticky directory, but cannot move root's.
        WayCase{"RootsDirectoryInAStickyOne", "mkdir s s/r && chmod 1777 s && chmod 700 s/r", "s/r/f", Links::Follow,
                "", "s/r/f"},
        WayCase{"RootsFileInAStickyDirectory", "mkdir s && chmod 1777 s && touch s/f", "s/f", Links::Follow, "", "s/f"},
        // There the entry that is someone else's is the one to blame.
        WayCase{"AnotherUsersDirectoryInAStickyOne", "mkdir s s/u && chmod 1777 s && chown 1000 s/u", "s/u/f",
                Links::Follow, "'$d/s/u' on its way is not owned by root", "s/u/f"},
        WayCase{"AnotherUsersFileInAStickyDirectory", "mkdir s && chmod 1777 s && touch s/f && chown 1000 s/f", "s/f",
                Links::Follow, "'$d/s/f' on its way is not owned by root", "s/f"},
        WayCase{"AnotherUsersLinkInAStickyDirectory",
                "mkdir s && chmod 1777 s && touch f && ln -s ../f s/l && chown -h 1000 s/l", "s/l", Links::Follow,
                "a link on its way is not followed, as '$d/s/l' is not owned by root", "f"},
        WayCase{"MissingFileInAStickyDirectory", "mkdir s && chmod 1777 s", "s/f", Links::Follow,
                "'$d/s' on its way is writable by group or others", "s/f"},
        // A directory where names are made is judged itself, as for a name
        // that stands nowhere yet.
        WayCase{"RootsDirectoryForNewNames", "mkdir a", "a", Links::Follow, "", "a", Rule::Directory},
        WayCase{"StickyDirectoryForNewNames", "mkdir s && chmod 1777 s && touch s/f", "s", Links::Follow,
                "'$d/s' on its way is writable by group or others", "s", Rule::Directory},
        WayCase{"RootsLinksFollowed", "mkdir a b && ln -s ../b a/l && touch b/f && ln -s f b/g", "a/l/g", Links::Follow,
                "", "b/f"},
        WayCase{"AnotherUsersLink", "mkdir a && touch a/f && ln -s f a/l && chown -h 1000 a/l", "a/l", Links::Follow,
                "a link on its way is not followed, as '$d/a/l' is not owned by root", "a/f"},
        // A link to be replaced is the file itself, not a step on the way.
        WayCase{"AnotherUsersLinkReplaced", "mkdir a && touch a/f && ln -s f a/l && chown -h 1000 a/l", "a/l",
                Links::Replace, "", "a/l"},
        WayCase{"AnotherUsersLinkOnTheWayOfOneReplaced",
                "mkdir a b && ln -s ../b a/l && chown -h 1000 a/l && touch b/f", "a/l/f", Links::Replace,
                "a link on its way is not followed, as '$d/a/l' is not owned by root", "b/f"},
        WayCase{"LinkIntoAnotherUsersDirectory", "mkdir a u && chown 1000 u && ln -s ../u/f a/l", "a/l", Links::Follow,
                "a link on its way is not followed, as '$d/u' is not owned by root", "u/f"},
        WayCase{"LinkInAnotherUsersDirectory", "mkdir u && chown 1000 u && ln -s ../f u/l && touch f", "u/l",
                Links::Follow, "a link on its way is not followed, as '$d/u' is not owned by root", "f"}),
    [](const auto& info) { return std::string(info.param.name); });

/// The walk goes where the kernel goes, and fails where it fails.
TEST(RootWay, FollowsAPathAsTheKernelDoes) {
    const quelm::test::TempDir temp;
    const fs::path d = temp.path("x").parent_path();
    ASSERT_TRUE(temp.shell("mkdir -p a/b && touch a/f && ln -s a/b l && ln -s f a/lf && ln -s loop loop && "
                           "ln -s /nowhere/x a/gone"));
    for (const char* path : {"a/f", "a//f", "a/./b/../f", "l/..", "l/../f", "a/lf", "a/f/..", "a/f/.", "a/f/", "a/f/x",
                             "a/lf/", "a/lf/..", "a/missing/f", "loop", "loop/x", "a/gone", "l/../../a/f"}) {
        SCOPED_TRACE(path);
        const std::string full = (d / path).string();
        struct stat st {};
        const int kernel = ::stat(full.c_str(), &st) == 0 ? 0 : errno;
        for (const Rule rule : {Rule::Program, Rule::File}) {
            const RootWay way = traceRootWay(full, rule);
            EXPECT_EQ(way.error, kernel) << std::strerror(way.error);
            if (kernel == 0) {
                EXPECT_EQ(way.file, fs::canonical(full).string());
            }
        }
    }
}

} // namespace

} // namespace quelm::files
