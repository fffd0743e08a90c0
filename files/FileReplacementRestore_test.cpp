// Built with testing/FailingWriteInPlace.cpp: every write into a file
// rewritten in place fails, so does putting its old content back.
#include "files/FileReplacement.hpp"

#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "tests/sandbox/Sandbox.hpp"
#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;

namespace {

/// The copy of the old content is all that is left of it, so it stays beside
/// the file, named in the error.
TEST(FileReplacement, FailedRestoreKeepsTheOldContentBesideTheFile) {
    const quelm::test::TempDir temp;
    const std::string path = temp.path("f").string();
    quelm::test::writeFile(path, "old\n");
    fs::create_hard_link(path, temp.path("g"));
    std::string error;
    try {
        FileReplacement out(path, Links::Follow);
        out.write("new\n");
        out.commit(FileMode{::geteuid(), ::getegid(), 0644, Acl::Kept});
    } catch (const quelm::ApplicationError& e) {
        error = e.what();
    }
    const std::vector<std::string> names = quelm::test::namesIn(temp.path(""));
    ASSERT_EQ(names.size(), 3u) << error;
    const std::string kept = temp.path(names[1]).string();
    EXPECT_THAT(kept, MatchesRegex(path + "\\.[A-Za-z0-9]{6}"));
    EXPECT_EQ(error,
              "Can not write the file '" + path + "': Input/output error; its old content is kept in '" + kept + "'.");
    EXPECT_EQ(quelm::test::readFile(kept), "old\n");
}

} // namespace

} // namespace quelm::files
