/*
 * Creates a file, a directory and symbolic links in a temporary directory, and checks
 * isRegularFile on each of them.
 */
#include "gavrel/modules/FileModule.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace fs = std::filesystem;

TEST(IsRegularFile, FollowsLinksAndCountsEverythingElseAsAbsent) {
    quelm::test::TempDir dir;
    std::ofstream(dir.path("file")) << "x\n";
    fs::create_directory(dir.path("dir"));
    fs::create_symlink(dir.path("file"), dir.path("to-file"));
    fs::create_symlink(dir.path("dir"), dir.path("to-dir"));
    fs::create_symlink(dir.path("missing"), dir.path("dangling"));

    const struct {
        const char* name;
        bool regular;
    } cases[] = {{"file", true},      {"to-file", true},  {"dir", false},       {"to-dir", false},
                 {"dangling", false}, {"missing", false}, {"file/below", false}};
    for (const auto& c : cases) EXPECT_EQ(isRegularFile(dir.path(c.name).string()), c.regular) << c.name;
    // An empty path also yields false.
    EXPECT_FALSE(isRegularFile(""));
}
