#include "files/TempFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace fs = std::filesystem;

namespace {

class TempFileTest : public ::testing::Test {
protected:
    quelm::test::TempDir temp_;
    const fs::path dir_ = temp_.path("");
};

TEST_F(TempFileTest, CreatesAnEmptyPrivateFileBesideTheBaseAndRemovesItOnRelease) {
    const std::string base = (dir_ / "ssl.conf").string();
    TempFilePtr first = makeTempFile(base);
    TempFilePtr second = makeTempFile(base);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const std::string* name : {first.get(), second.get()}) {
        EXPECT_EQ(name->size(), base.size() + 7);
        EXPECT_EQ(name->substr(0, base.size() + 1), base + ".");
        ASSERT_TRUE(fs::is_regular_file(*name));
        EXPECT_EQ(fs::file_size(*name), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(name->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    const std::string kept = *first;
    first.reset();
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(*second));
}

/// Every name the kernel takes gets a temporary name it takes too: the last
/// component is cut short where needed, never inside a UTF-8 character.
TEST_F(TempFileTest, ALongNameGetsATemporaryNameThatFits) {
    const std::string c247(247, 'c');
    const struct {
        std::string name;
        std::string kept; ///< what the temporary name starts with
    } cases[] = {{c247 + "c", c247 + "c"},
                 {c247 + "cc", c247 + "c"},
                 {c247 + std::string(8, 'c'), c247 + "c"},
                 {c247 + "\xc3\xa9" + "c", c247}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        std::ofstream(dir_ / c.name) << "taken";
        ASSERT_TRUE(fs::exists(dir_ / c.name));
        const TempFilePtr holder = makeTempFile((dir_ / c.name).string());
        ASSERT_TRUE(holder) << std::strerror(errno);
        const std::string made = fs::path(*holder).filename().string();
        EXPECT_EQ(made.size(), c.kept.size() + 7);
        EXPECT_EQ(made.substr(0, c.kept.size() + 1), c.kept + ".");
    }
}

TEST_F(TempFileTest, KeepingAFileEmptiesTheHolderAndLeavesTheFile) {
    TempFilePtr holder = makeTempFile((dir_ / "ssl.conf").string());
    ASSERT_TRUE(holder);
    const std::string kept = *holder;
    keepTempFile(holder);
    EXPECT_FALSE(holder);
    EXPECT_TRUE(fs::is_regular_file(kept));
    keepTempFile(holder); // an empty holder: nothing to do
}

TEST_F(TempFileTest, GivesAnEmptyHolderWhenTheDirectoryIsMissing) {
    const TempFilePtr holder = makeTempFile((dir_ / "missing" / "ssl.conf").string());
    EXPECT_FALSE(holder);
    EXPECT_EQ(holder.get_deleter(), &removeTempFile);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TempFileTest, EmptyHandleOwnsNothing) {
    TempFilePtr holder = emptyFileHandle();
    EXPECT_FALSE(holder);
    EXPECT_EQ(holder.get_deleter(), &removeTempFile);
    holder.reset(); // must be harmless
}

TEST_F(TempFileTest, ReleaseLeavesAnythingButARegularFileAlone) {
    fs::create_directory(dir_ / "subdir");
    std::ofstream(dir_ / "linked") << "keep";
    fs::create_symlink(dir_ / "linked", dir_ / "link");

    // A directory is no temporary file of ours.
    TempFilePtr(new std::string((dir_ / "subdir").string()), removeTempFile).reset();
    EXPECT_TRUE(fs::is_directory(dir_ / "subdir"));
    // A name that was moved away (or never made) names nothing.
    TempFilePtr(new std::string((dir_ / "gone").string()), removeTempFile).reset();
    TempFilePtr(new std::string(), removeTempFile).reset();
    // A link to a regular file: the link goes, the file it points to stays.
    TempFilePtr(new std::string((dir_ / "link").string()), removeTempFile).reset();
    EXPECT_FALSE(fs::is_symlink(dir_ / "link"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "linked"));
}

} // namespace

} // namespace quelm::files
