#include "files/FileReplacement.hpp"

#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "tests/sandbox/Sandbox.hpp"
#include "tests/support/TempDir.hpp"

namespace quelm::files {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

/// One replacement of /etc/box/f, on a small file system of its own, by a
/// 5000-byte copy of /root/new owned 1234:5678, by default with mode 640 and
/// the old file's ACL kept.
struct Case {
    const char* name;
    std::string setup;  ///< bash; $d is the directory
    const char* links;  ///< "follow" or "replace"
    const char* source; ///< the file copied
    int status;
    const char* error;  ///< part of the message, "" for none
    const char* report; ///< bash that shows what stands where afterwards; `what F` prints "new" or F's content
    const char* after;  ///< its output
    const char* mode = "640 kept";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FileReplacementSandbox : public ::testing::TestWithParam<Case> {};

const char* const kFill = "dd if=/dev/zero of=$d/filler bs=1k 2>/dev/null || true\n";

TEST_P(FileReplacementSandbox, ReplacesWholeOrNotAtAll) {
    REQUIRE_SANDBOX();
    const Case& c = GetParam();
    quelm::test::Sandbox box;
    box.setup(std::string("d=/etc/box\n"
                          "mkdir -p $d && mount -t tmpfs -o size=64k,mode=755 tmpfs $d\n"
                          R"(head -c 5000 /dev/zero | tr '\0' n > /root/new)"
                          "\n") +
              c.setup);
    const quelm::test::SandboxRun r =
        box.run(std::string("d=/etc/box\n"
                            R"(what() { if cmp -s /root/new "$1"; then echo new; else cat "$1"; fi; })"
                            "\n'") +
                REPLACE_DRIVER + "' " + c.source + " $d/f " + c.links + " 1234 5678 " + c.mode +
                "\n"
                "rc=$?\n" +
                c.report +
                "\necho locks: $(ls -A /run/gavrel)\n"
                "exit $rc\n");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.error)
        EXPECT_THAT(r.err, HasSubstr(c.error));
    else
        EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string(c.after) + "locks:\n");
}

/// A file in the test's own directory, with a second name, rewritten as root.
class FileReplacementGuards : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the lock directory needs root";
        quelm::test::writeFile(file, "old\n");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_hard_link(file, dir / "g");
    }

    /// What commit or existing() threw; empty when nothing.
    template <typename Step>
    static std::string error(Step step) {
        try {
            step();
        } catch (const quelm::ApplicationError& e) {
            return e.what();
        }
        return "";
    }

    quelm::test::TempDir temp;
    const fs::path dir = temp.path("x").parent_path();
    const fs::path file = dir / "f";
};

/// Rewritten in place, only the file that was read is written over.
TEST_F(FileReplacementGuards, AFileThatTookTheNameMeanwhileIsLeftAlone) {
    {
        FileReplacement out(file.string(), Links::Follow);
        ASSERT_NE(out.existing(), nullptr);
        out.write("new\n");
        quelm::test::writeFile(dir / "other", "other\n");
        fs::rename(dir / "other", file);
        EXPECT_EQ(error([&] {
                      out.commit(FileMode{0, 0, 0600, Acl::Kept});
                  }),
                  "Can not write the file '" + file.string() + "': it was replaced meanwhile.");
    }
    EXPECT_EQ(quelm::test::readFile(file), "other\n");
    EXPECT_EQ(quelm::test::readFile(dir / "g"), "old\n");
    EXPECT_EQ(quelm::test::namesIn(dir), (std::vector<std::string>{"f", "g"}));
}

/// A link put where the file was, after its way was judged, is not followed.
TEST_F(FileReplacementGuards, ALinkThatTookTheNameMeanwhileIsNotFollowed) {
    FileReplacement out(file.string(), Links::Follow);
    quelm::test::writeFile(dir / "secret", "secret\n");
    fs::remove(file);
    fs::create_symlink("secret", file);
    EXPECT_EQ(error([&] { out.existing(); }),
              "Can not write the file '" + file.string() + "': a symbolic link took its place.");
    EXPECT_EQ(quelm::test::readFile(dir / "secret"), "secret\n");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FileReplacementSandbox,
    ::testing::Values(
        Case{"RegularFile", "echo old > $d/f", "follow", "/root/new", 0, "",
             "ls -A $d; stat -c '%F %a %u %g %h' $d/f; what $d/f", "f\nregular file 640 1234 5678 1\nnew\n"},
        Case{"MissingFile", "", "follow", "/root/new", 0, "", "ls -A $d; stat -c '%F %a %u %g' $d/f; what $d/f",
             "f\nregular file 640 1234 5678\nnew\n"},
        Case{"LinkFollowed", "echo old > $d/real && ln -s real $d/f", "follow", "/root/new", 0, "",
             "ls -A $d; stat -c %F $d/f; stat -c '%a %u %g' $d/real; what $d/real",
             "f\nreal\nsymbolic link\n640 1234 5678\nnew\n"},
        Case{"LinkToNothingFollowed", "ln -s real $d/f", "follow", "/root/new", 0, "",
             "ls -A $d; stat -c %F $d/f; what $d/real", "f\nreal\nsymbolic link\nnew\n"},
        // A link is followed only where root controls the whole way to the
        // file; otherwise nothing is written or made, wherever it leads.
        Case{"LinkInAnotherUsersDirectoryRefused",
             "echo old > /root/real && ln -s /root/real $d/f && chown -hR 1000 $d", "follow", "/root/new", 1,
             "Can not write the file '/etc/box/f': a link on its way is not followed, as '/etc/box' is not owned by "
             "root.",
             "ls -A $d; what /root/real", "f\nold\n"},
        Case{"LinkToNothingInAnotherUsersDirectoryRefused", "ln -s /root/made $d/f && chown -hR 1000 $d", "follow",
             "/root/new", 1, "'/etc/box' is not owned by root.", "ls -A $d; ls -d /root/made* 2>/dev/null", "f\n"},
        Case{"LinkInAWritableDirectoryRefused", "echo old > /root/real && ln -s /root/real $d/f && chmod 777 $d",
             "follow", "/root/new", 1, "'/etc/box' is writable by group or others.", "what /root/real", "old\n"},
        // Others may add names to a sticky directory but not move root's link.
        Case{"RootsLinkInAStickyDirectoryFollowed", "echo old > /root/real && ln -s /root/real $d/f && chmod 1777 $d",
             "follow", "/root/new", 0, "", "ls -A $d; what /root/real", "f\nnew\n"},
        Case{"AnotherUsersLinkRefused", "echo old > /root/real && ln -s /root/real $d/f && chown -h 1000 $d/f",
             "follow", "/root/new", 1, "'/etc/box/f' is not owned by root.", "what /root/real", "old\n"},
        Case{"LinkIntoAnotherUsersDirectoryRefused",
             "mkdir /root/u && echo old > /root/u/real && chown 1000 /root/u && ln -s /root/u/real $d/f", "follow",
             "/root/new", 1, "'/root/u' is not owned by root.", "ls -A /root/u; what /root/u/real", "real\nold\n"},
        Case{"LinkReplaced", "echo old > $d/real && ln -s real $d/f", "replace", "/root/new", 0, "",
             "ls -A $d; stat -c %F $d/f; what $d/f; what $d/real", "f\nreal\nregular file\nnew\nold\n"},
        Case{"HardLinksRewrittenInPlace", "echo old > $d/f && chown 1234:5678 $d/f && chmod 640 $d/f && ln $d/f $d/g",
             "follow", "/root/new", 0, "", "ls -A $d; stat -c '%h %a %u %g' $d/f; what $d/f; what $d/g",
             "f\ng\n2 640 1234 5678\nnew\nnew\n"},
        // Whoever could read it may hold it open, and the new content is not
        // for them.
        Case{"ContentForFewerReadersNotWrittenIntoASharedReadableFile",
             "echo old > $d/f && chown 1234:5678 $d/f && chmod 644 $d/f && ln $d/f $d/g", "follow", "/root/new", 1,
             "Can not write the file '/etc/box/f': it is shared with other names and readable by group or others, "
             "who would read its new content.",
             "ls -A $d; stat -c '%h %a %u %g' $d/f; what $d/g", "f\ng\n2 644 1234 5678\nold\n"},
        // Its other names would change hands with it.
        Case{"HardLinkedFileIsNotGivenAnotherOwner", "echo old > $d/f && chmod 660 $d/f && ln $d/f $d/g", "follow",
             "/root/new", 1, "Can not write the file '/etc/box/f': it has other hard links and would change owner.",
             "ls -A $d; stat -c '%h %a %u %g' $d/f; what $d/g", "f\ng\n2 660 0 0\nold\n"},
        // Named users and groups keep their rights, and the owning group its
        // own entry: the group bits are only the mask.
        Case{"AclKept", "echo old > $d/f && chown 1234:5678 $d/f && chmod 640 $d/f && setfacl -m u:65534:rw $d/f",
             "follow", "/root/new", 0, "", "ls -A $d; getfacl -cnp $d/f; what $d/f",
             "f\nuser::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n\nnew\n", "660 kept"},
        // A private file has no named user or group, not even those of its
        // directory's default ACL.
        Case{"PrivateFileInADirectoryWithADefaultAcl", "setfacl -d -m u:65534:r $d && echo old > $d/f", "follow",
             "/root/new", 0, "", "ls -A $d; getfacl -cnp $d/f; what $d/f",
             "f\nuser::rw-\ngroup::r--\nother::---\n\nnew\n", "640 mode-only"},
        Case{"NamedReaderOfASharedFileNotGivenPrivateContent",
             "echo old > $d/f && chown 1234:5678 $d/f && chmod 640 $d/f && setfacl -m u:65534:r $d/f && ln $d/f $d/g",
             "follow", "/root/new", 1,
             "Can not write the file '/etc/box/f': it is shared with other names and readable through its ACL by "
             "other users or groups, who would read its new content.",
             "ls -A $d; what $d/g; getfacl -cnp $d/f | grep 65534", "f\ng\nold\nuser:65534:r--\n", "640 mode-only"},
        Case{"GroupShutOutOfASharedFile", "echo old > $d/f && chown 1234:5678 $d/f && chmod 640 $d/f && ln $d/f $d/g",
             "follow", "/root/new", 1,
             "Can not write the file '/etc/box/f': it is shared with other names and readable by group or others, "
             "who would read its new content.",
             "ls -A $d; stat -c '%h %a %u %g' $d/f; what $d/g", "f\ng\n2 640 1234 5678\nold\n", "600 kept"},
        Case{"BindMountRewrittenInPlace",
             "echo old > /root/src && chown 1234:5678 /root/src && chmod 600 /root/src && touch $d/f && "
             "mount --bind /root/src $d/f",
             "follow", "/root/new", 0, "",
             "ls -A $d; what /root/src; [ $(stat -c %i $d/f) = $(stat -c %i /root/src) ] && echo same",
             "f\nnew\nsame\n"},
        // Its owner may hold it open, and would read and write root's file.
        Case{"BindMountOfAnotherOwnerNotTakenOver",
             "echo old > /root/src && chown 1000:1000 /root/src && chmod 600 /root/src && touch $d/f && "
             "mount --bind /root/src $d/f",
             "follow", "/root/new", 1,
             "Can not write the file '/etc/box/f': it can only be rewritten in place and would change owner.",
             "ls -A $d; stat -c '%a %u %g' /root/src; what /root/src", "f\n600 1000 1000\nold\n"},
        Case{"FullFileSystem", "echo old > $d/f\n" + std::string(kFill), "follow", "/root/new", 1,
             "No space left on device", "ls -A $d; what $d/f", "f\nfiller\nold\n"},
        // Room for the new copy and the old one beside it, not for the file
        // to grow in place: it fails before the file is touched.
        Case{"FullFileSystemInPlace",
             "echo old > $d/f && chown 1234:5678 $d/f && chmod 640 $d/f && ln $d/f $d/g\n" + std::string(kFill) +
                 "truncate -s -12K $d/filler",
             "follow", "/root/new", 1, "No space left on device", "ls -A $d; what $d/f; what $d/g",
             "f\nfiller\ng\nold\nold\n"},
        Case{"ReadOnlyFileSystem", "echo old > $d/f && mount -o remount,ro $d", "follow", "/root/new", 1,
             "Can not create temporary file for '/etc/box/f': Read-only file system.", "ls -A $d; what $d/f",
             "f\nold\n"},
        Case{"DirectoryAtTheTarget", "mkdir $d/f", "replace", "/root/new", 1,
             "Can not write the file '/etc/box/f': Is a directory.", "ls -A $d; stat -c %F $d/f", "f\ndirectory\n"},
        Case{"FifoAtTheTarget", "mkfifo $d/f", "follow", "/root/new", 1,
             "Can not write the file '/etc/box/f': not a regular file.", "ls -A $d; stat -c %F $d/f", "f\nfifo\n"},
        Case{"MissingSource", "echo old > $d/f", "replace", "/root/none", 1,
             "Can not read the file '/root/none': No such file or directory.", "ls -A $d; what $d/f", "f\nold\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace quelm::files
