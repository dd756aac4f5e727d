// The disk seam: the real calls on folder handles, the in-memory fake that
// stands in for them, and the wrapper that fails or stops a run at its n-th
// call, with the moves and copies built on them.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_folder.h"
#include "tools/disk/fake_disk.h"
#include "tools/disk/paths.h"
#include "tools/disk/transfer.h"
#include "tools/ledger/journal.h"

namespace zibname::tool {
namespace {

// An inbox and a target on the fake, the target on its own file system
// when apart.
struct Desk {
    explicit Desk(bool apart) {
        disk.AddFolder("in");
        disk.AddFolder("out", apart);
        disk.AddFile("in/p1.tif", std::string(100000, 'x') + "page one");
        in = disk.OpenFolder(kHere, "in", false);
        out = disk.OpenFolder(kHere, "out", false);
    }
    ~Desk() {
        disk.Close(in);
        disk.Close(out);
    }
    Place From() const { return {in, "p1.tif", "in/p1.tif"}; }
    Place To() const { return {out, "S1.tif", "out/S1.tif"}; }
    Place Temp() const { return {out, "S1.tmp", "out/S1.tmp"}; }
    FakeDisk disk;
    int in, out;
};

TEST(DiskTest, MovesAndCopiesNeverReplaceAndFollowNoLink) {
    struct Row {
        const char *label;
        bool apart, copy, taken, link;
        int error; // 0: done
        std::vector<std::string> tree;
    };
    const Row rows[] = {
        {"move", false, false, false, false, 0, {"in/", "out/", "out/S1.tif"}},
        {"move across file systems", true, false, false, false, 0, {"in/", "out/", "out/S1.tif"}},
        {"copy", false, true, false, false, 0, {"in/", "in/p1.tif", "out/", "out/S1.tif"}},
        {"move to a taken name",
         false,
         false,
         true,
         false,
         EEXIST,
         {"in/", "in/p1.tif", "out/", "out/S1.tif"}},
        {"copy across to a taken name",
         true,
         true,
         true,
         false,
         EEXIST,
         {"in/", "in/p1.tif", "out/", "out/S1.tif"}},
        {"copy of a link", false, true, false, true, EINVAL, {"in/", "in/p1.tif -> /etc/shadow", "out/"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Desk desk(row.apart);
        if (row.taken) desk.disk.AddFile("out/S1.tif", "someone else's");
        if (row.link) desk.disk.AddLink("in/p1.tif", "/etc/shadow");
        FileFailure failure;
        bool done = row.copy ? CopyAt(desk.disk, desk.From(), desk.To(), desk.Temp(), {}, failure)
                             : MoveAt(desk.disk, desk.From(), desk.To(), desk.Temp(), {}, failure);
        EXPECT_EQ(done, row.error == 0);
        if (!done) {
            EXPECT_EQ(failure.error, row.error);
        }
        EXPECT_EQ(desk.disk.Tree(), row.tree);
        if (done) {
            EXPECT_EQ(desk.disk.Content("out/S1.tif")->substr(100000), "page one");
        }
        if (row.taken) {
            EXPECT_EQ(*desk.disk.Content("out/S1.tif"), "someone else's");
        }
    }
}

// Every call of a move across file systems and of a copy, failed and then
// stopped in turn: the page is never lost, and a failed step leaves
// nothing behind but what the journal can tell apart; a stopped one at most the copy it was writing (which
// the journal tells apart) or, between link and removal, both names. A copy
// written without a name leaves no temporary name at all.
TEST(DiskTest, EveryCallOfAMoveOrCopyFailedOrStoppedLosesNothing) {
    for (bool named : {false, true})
        for (bool copy : {false, true})
            for (StepDisk::Mode mode : {StepDisk::Mode::kFail, StepDisk::Mode::kStop}) {
                long points = 0;
                for (long n = 1;; ++n) {
                    SCOPED_TRACE(std::string(named ? "named temporary, " : "unnamed copy, ") +
                                 (copy ? "copy" : "move") +
                                 (mode == StepDisk::Mode::kFail ? " failed" : " stopped") + " at call " +
                                 std::to_string(n));
                    Desk desk(true);
                    desk.disk.unnamedFiles = !named;
                    StepDisk step(desk.disk, n, mode);
                    FileFailure failure;
                    bool done = copy ? CopyAt(step, desk.From(), desk.To(), desk.Temp(), {}, failure)
                                     : MoveAt(step, desk.From(), desk.To(), desk.Temp(), {}, failure);
                    if (!step.Struck()) {
                        EXPECT_TRUE(done);
                        break;
                    }
                    ++points;
                    bool source = desk.disk.Exists("in/p1.tif"), stored = desk.disk.Exists("out/S1.tif");
                    EXPECT_TRUE(source || stored);
                    if (stored) {
                        EXPECT_EQ(desk.disk.Content("out/S1.tif")->substr(100000), "page one");
                    }
                    if (mode == StepDisk::Mode::kFail) {
                        // Only the removal of the temporary name, once the copy
                        // has its own, may leave it: as a second name of the
                        // stored file, which the journal knows as made.
                        struct stat temp, file;
                        if (desk.disk.Stat(desk.out, "S1.tmp", temp) == 0) {
                            ASSERT_EQ(desk.disk.Stat(desk.out, "S1.tif", file), 0);
                            EXPECT_EQ(temp.st_ino, file.st_ino);
                            EXPECT_TRUE(done);
                        }
                        if (!done) {
                            EXPECT_TRUE(source && !stored);
                        }
                    }
                    if (copy) {
                        EXPECT_TRUE(source);
                    }
                    if (!named) {
                        EXPECT_FALSE(desk.disk.Exists("out/S1.tmp"));
                    }
                    ASSERT_LT(n, 100);
                }
                EXPECT_GT(points, 5);
            }
}

// Unnamed files that cannot be named (no /proc on an older kernel): the
// copy is made again under its temporary name, and the identity told last,
// the one the journal keeps, is the stored file's.
TEST(DiskTest, CopyFallsBackWhenUnnamedFilesCannotBeNamed) {
    Desk desk(false);
    desk.disk.naming = false;
    std::vector<FileIdentity> told;
    FileFailure failure;
    ASSERT_TRUE(CopyAt(
        desk.disk, desk.From(), desk.To(), desk.Temp(), [&](const FileIdentity &id) { told.push_back(id); },
        failure));
    EXPECT_EQ(desk.disk.Tree(), (std::vector<std::string>{"in/", "in/p1.tif", "out/", "out/S1.tif"}));
    EXPECT_EQ(desk.disk.Content("out/S1.tif")->substr(100000), "page one");
    struct stat st;
    ASSERT_EQ(desk.disk.Stat(desk.out, "S1.tif", st), 0);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), IdentityOf(st));
    EXPECT_EQ(desk.disk.OpenHandles(), 2u); // the desk's folders
}

// Real folders: a folder that is a link is not opened, and beneath a
// handle no level may be a link nor climb out.
TEST(DiskTest, RealFoldersRefuseLinksAndClimbing) {
    test::Folder folder;
    ASSERT_FALSE(folder.dir().empty());
    folder.Write("t/sub/a", "a");
    std::filesystem::create_directory_symlink(folder.Path("t/sub"), folder.Path("t/link"));
    std::filesystem::create_directory_symlink("/", folder.Path("t/sub/root"));
    Disk &disk = RealDisk();
    int t = disk.OpenFolder(kHere, folder.Path("t"), false);
    ASSERT_GE(t, 0);
    struct Row {
        const char *path;
        bool beneath;
        bool opens;
    };
    const Row rows[] = {
        {"sub", true, true}, {"sub", false, true},      {"link", false, false},     {"link", true, false},
        {"..", true, false}, {"sub/root", true, false}, {"sub/../sub", true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.path) + (row.beneath ? " beneath" : ""));
        int fd = disk.OpenFolder(t, row.path, row.beneath);
        EXPECT_EQ(fd >= 0, row.opens) << fd;
        if (fd >= 0) disk.Close(fd);
    }
    // A file that is a link is not opened, nor stat'ed through.
    std::filesystem::create_symlink("sub/a", folder.Path("t/alink"));
    EXPECT_EQ(disk.OpenFile(t, "alink", O_RDONLY, 0), -ELOOP);
    struct stat st;
    ASSERT_EQ(disk.Stat(t, "alink", st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(disk.Rename(t, "sub/a", t, "alink"), -EEXIST);
    disk.Close(t);
}

TEST(DiskTest, PartNamesFitAFolderEntry) {
    EXPECT_EQ(PartName("p1.tif"), ".p1.tif.zibname-part");
    std::string longName(255, 'n');
    std::string part = PartName(longName);
    EXPECT_LE(part.size(), 255u);
    EXPECT_NE(part, PartName(std::string(254, 'n') + "m"));
}

// A journal closed by a run that stopped on an error is synced once more:
// through the seam, so that a sweep over the disk calls meets that call too.
TEST(DiskTest, AJournalIsSyncedThroughTheSeamWhenItCloses) {
    test::TempDir dir;
    StepDisk syncs(RealDisk(), 0, StepDisk::Mode::kPass, "sync");
    UseDisk(&syncs);
    {
        JournalWriter journal(dir / ".zibname-journal.1");
        journal.Begin(dir.path(), {});
        journal.Mkdir(dir / "sub");
    }
    UseDisk(nullptr);
    EXPECT_EQ(syncs.Calls(), 1);
}

// The quick join of plain paths gives what the general fold gives.
TEST(DiskTest, AbsolutePathsFoldAsTheLibraryDoes) {
    const std::filesystem::path here = std::filesystem::current_path();
    for (const char *path :
         {"",   "a",         "a/b/",  "a//b", ".", "./a", "a/./b", "a/../b",   "../a", "a/b/..",
          "..", ".hidden/x", "a/..b", "...",  "/", "//a", "/a/b",  "/a/../..", "/a/",  "/./a"}) {
        SCOPED_TRACE(path);
        std::string expected =
            ((path[0] == '/' ? std::filesystem::path(path) : here / path).lexically_normal()).string();
        while (expected.size() > 1 && expected.back() == '/')
            expected.pop_back();
        EXPECT_EQ(AbsolutePath(path), expected);
    }
}

} // namespace
} // namespace zibname::tool
