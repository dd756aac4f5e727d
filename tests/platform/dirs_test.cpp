/*
 * Checks the path and directory layer against a real file system, using a temporary directory per
 * test. Paths are folded as text first, with backslashes read as slashes; attribute queries, the
 * find calls and directory creation then work on what is on disk. The creation function can be
 * swapped for the whole process, so a test that replaces it has to put the system one back.
 */
#include "platform/dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace zibname {
namespace {

using test::TempDir;

TEST(FullPath, FoldsTheTextWithoutLookingAtTheDisk) {
    struct Row {
        const char *path;
        const char *expected;
    } rows[] = {
        {"/a/b/c", "/a/b/c"}, {"\\a\\b/c", "/a/b/c"},         {"//a///b//", "/a/b"},
        {"/a/./b/.", "/a/b"}, {"/a/b/../c", "/a/c"},          {"/a/../../..", "/"},
        {"/", "/"},           {"/..x/.y/z..", "/..x/.y/z.."}, {"/missing/on/disk", "/missing/on/disk"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(FullPath(row.path), row.expected);
    }
}

TEST(FullPath, RelativeTextsJoinTheCurrentDirectory) {
    TempDir dir;
    test::InDirectory here(dir.path());
    // Asked back from the system because the temporary path may contain symbolic links, which the
    // current directory shows resolved.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(FullPath("sub\\x"), cwd + "/sub/x");
    EXPECT_EQ(FullPath("./a/../b"), cwd + "/b");
    EXPECT_EQ(FullPath(""), cwd);
    EXPECT_EQ(FullPath(".."), std::filesystem::path(cwd).parent_path().string());
}

TEST(FullPath, NothingWithoutACurrentDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir / "gone");
    test::InDirectory here(dir / "gone");
    // Removing the directory while the process is in it leaves no current directory to join, so
    // only absolute texts can still be answered.
    std::filesystem::remove(dir / "gone");
    EXPECT_EQ(FullPath("x"), std::nullopt);
    EXPECT_EQ(FullPath("/abs"), "/abs");
}

TEST(Attributes, DirectoriesFilesAndNothing) {
    TempDir dir;
    test::WriteFile(dir / "f", "x");
    std::filesystem::create_directory(dir / "d");
    EXPECT_EQ(FileAttributes((dir / "d").c_str()), kAttributeDirectory);
    EXPECT_EQ(FileAttributes((dir.path() + "\\d").c_str()), kAttributeDirectory);
    EXPECT_EQ(FileAttributes((dir / "f").c_str()), kAttributeNormal);
    EXPECT_EQ(FileAttributes((dir / "none").c_str()), kInvalidAttributes);
    EXPECT_EQ(FileAttributes((dir / "f/under").c_str()), kInvalidAttributes);
    EXPECT_EQ(FileAttributes("\\\\srv\\share"), kInvalidAttributes);
    EXPECT_EQ(FileAttributes("file:///"), kInvalidAttributes);

    FileFindRecord record;
    EXPECT_EQ(FileFindFirst((dir / "d").c_str(), kAttributeDirectory, &record), 0);
    EXPECT_TRUE(record.open);
    FileFindClose(&record);
    EXPECT_FALSE(record.open);
    EXPECT_NE(FileFindFirst((dir / "f").c_str(), kAttributeDirectory, &record), 0);
    EXPECT_NE(FileFindFirst((dir / "none").c_str(), kAttributeDirectory, &record), 0);
    EXPECT_FALSE(record.open);
}

TEST(DirCreate, CreatesOneLevelWithTheDefaultMode) {
    TempDir dir;
    // A fixed mask makes the mode predictable: 0777 without 022 is 0755. The mask is process-wide,
    // so it is restored right after the call.
    mode_t mask = umask(022);
    EXPECT_EQ(DirCreate((dir / "a").c_str(), 0), 0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat((dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    EXPECT_EQ(DirCreate((dir / "a").c_str(), 0), 0); // already there
    EXPECT_EQ(DirCreate((dir.path() + "\\a\\b").c_str(), 0), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b"));

    test::WriteFile(dir / "f", "x");
    // An existing directory counts as success, but a plain file of that name does not.
    EXPECT_NE(DirCreate((dir / "f").c_str(), 0), 0);
    EXPECT_NE(DirCreate((dir / "x/y").c_str(), 0), 0); // parent missing
    EXPECT_NE(DirCreate("\\\\srv\\share", 0), 0);
    EXPECT_NE(DirCreate("", 0), 0);
}

TEST(DirCreate, AStubTakesItsPlaceAndCanPassCallsOn) {
    TempDir dir;
    // Static, so that the lambda can count without capturing and still convert to a plain function
    // pointer.
    static int calls;
    calls = 0;
    DirCreateFn previous = SetDirCreate([](const char *path, int32_t reserved) {
        ++calls;
        return DirCreateSystem(path, reserved);
    });
    EXPECT_EQ(previous, &DirCreateSystem);
    EXPECT_EQ(DirCreate((dir / "a").c_str(), 0), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a"));
    // Null reinstates the system function, so b is created while the count stays at 1.
    SetDirCreate(nullptr);
    EXPECT_EQ(DirCreate((dir / "b").c_str(), 0), 0);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace zibname
