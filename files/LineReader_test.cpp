#include "files/LineReader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "files/Descriptor.hpp"
#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace {

/// One line as read: what was kept of it, where it starts, whether it was cut.
struct Line {
    std::string text;
    off_t offset;
    bool cut;

    bool operator==(const Line& other) const {
        return text == other.text && offset == other.offset && cut == other.cut;
    }
};

void PrintTo(const Line& l, std::ostream* os) {
    *os << '{' << l.text.size() << " bytes \"" << l.text.substr(0, 12) << "\" at " << l.offset
        << (l.cut ? ", cut}" : "}");
}

struct Case {
    const char* name;
    std::string content;
    std::size_t keep;
    std::vector<Line> lines;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
/// The reader's block.
constexpr std::size_t kBlock = 1 << 16;

const Case kCases[] = {
    {"EmptyFile", "", kAll, {}},
    {"LastLineWithoutLineFeed", "a\n\nbc", kAll, {{"a", 0, false}, {"", 2, false}, {"bc", 3, false}}},
    {"LineAcrossBlocksIsWhole",
     std::string(kBlock - 3, 'a') + "\nbbbbbb\nc\n",
     kAll,
     {{std::string(kBlock - 3, 'a'), 0, false}, {"bbbbbb", kBlock - 2, false}, {"c", kBlock + 5, false}}},
    {"LineFeedEndsABlock",
     std::string(kBlock - 1, 'a') + "\nb",
     kAll,
     {{std::string(kBlock - 1, 'a'), 0, false}, {"b", kBlock, false}}},
    {"LongLinesAreKeptOnlySoFar",
     "0123456789\n" + std::string(3 * kBlock, 'x') + "\n01234\n" + std::string(kBlock, 'y'),
     5,
     {{"01234", 0, true},
      {"xxxxx", 11, true},
      {"01234", 11 + 3 * kBlock + 1, false},
      {"yyyyy", 11 + 3 * kBlock + 7, true}}},
};

class LineReaderTest : public ::testing::TestWithParam<Case> {
protected:
    quelm::test::TempDir dir_;
};

} // namespace

TEST_P(LineReaderTest, GivesEachLineWithItsOffset) {
    const Case& c = GetParam();
    const std::string path = dir_.path("file").string();
    std::ofstream(path, std::ios::binary) << c.content;
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    LineReader reader(fd.get(), c.keep);
    std::vector<Line> lines;
    std::string_view line;
    off_t offset = -1;
    while (reader.next(line, offset)) lines.push_back(Line{std::string(line), offset, reader.cut()});
    EXPECT_EQ(reader.error(), 0);
    EXPECT_THAT(lines, ::testing::ElementsAreArray(c.lines));
}

INSTANTIATE_TEST_SUITE_P(Table, LineReaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineReader, AReadErrorEndsTheLinesAndIsKept) {
    quelm::test::TempDir dir;
    const Descriptor fd(::open(dir.path("").c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
    ASSERT_GE(fd.get(), 0);
    LineReader reader(fd.get());
    std::string_view line;
    off_t offset = 0;
    EXPECT_FALSE(reader.next(line, offset));
    EXPECT_EQ(reader.error(), EISDIR);
}

} // namespace quelm::files
