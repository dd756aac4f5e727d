/*
 * Checks that the directory named in DirName is made together with its missing parents. The walk
 * tries the full path, cuts one level off after each failure, and starts again from the full path
 * once a level has been made, until the full path itself succeeds. DirCreateRecorder sits between
 * the walk and the system and logs each attempt, so the tests can compare the exact order of
 * calls. Its log and its failure switch are static, which allows one recorder at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dirs.h"
#include "platform/tag_list.h"
#include "tests/support/list.h"
#include "tests/support/temp_dir.h"
#include "zibname/tags.h"
#include <zibname/zibname.h>

namespace zibname {
namespace {

using test::List;
using test::TempDir;

// Records every DirCreate and passes it on to the system, or fails it.
class DirCreateRecorder {
public:
    // Clears what an earlier recorder logged, then installs the hook. The lambda captures nothing
    // and reaches the log through the static members.
    explicit DirCreateRecorder(bool failAll = false) {
        calls.clear();
        fail = failAll;
        SetDirCreate([](const char *path, int32_t reserved) {
            calls.emplace_back(path);
            // Any nonzero value counts as a failed creation; otherwise the system's own result is
            // passed on.
            return fail ? int32_t{2} : DirCreateSystem(path, reserved);
        });
    }
    // Puts the default back, so creation outside the recorder's scope is neither logged nor made
    // to fail.
    ~DirCreateRecorder() { SetDirCreate(nullptr); }
    // A copy would remove the hook at the end of its own life while the first recorder still
    // relies on it.
    DirCreateRecorder(const DirCreateRecorder &) = delete;
    DirCreateRecorder &operator=(const DirCreateRecorder &) = delete;

    static inline std::vector<std::string> calls;
    static inline bool fail = false;
};

using Calls = std::vector<std::string>;

TEST(MakeDir, ExistingDirectoriesAndRootsNeedNoCreation) {
    TempDir dir;
    test::InDirectory here(dir.path());
    for (const std::string &name :
         {dir.path(), std::string("."), std::string("/"), std::string("\\"), dir.path() + "\\"}) {
        SCOPED_TRACE(name);
        List list;
        list.Set(DirName, name);
        DirCreateRecorder recorder;
        EXPECT_EQ(ZibNameMakeDir(list), 0);
        EXPECT_EQ(recorder.calls, Calls{});
    }
}

// For a/b/c with nothing there, the first pass fails at c and b and makes a, the second fails at c
// and makes b, and the third makes c: 3 + 2 + 1 = 6 calls.
TEST(MakeDir, EachPassCreatesTheHighestMissingLevel) {
    TempDir dir;
    const std::string d = dir.path();
    struct Row {
        const char *what;
        std::string name;
        Calls expected;
    } rows[] = {
        {"parent exists", d + "/one", {d + "/one"}},
        {"three missing levels",
         d + "/a/b/c",
         {d + "/a/b/c", d + "/a/b", d + "/a", d + "/a/b/c", d + "/a/b", d + "/a/b/c"}},
        {"backslashes, dots and doubled separators",
         d + "\\x\\.\\y//../y\\z",
         {d + "/x/y/z", d + "/x/y", d + "/x", d + "/x/y/z", d + "/x/y", d + "/x/y/z"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        List list;
        list.Set(DirName, row.name);
        DirCreateRecorder recorder;
        EXPECT_EQ(ZibNameMakeDir(list), 0);
        EXPECT_EQ(recorder.calls, row.expected);
        // The last recorded attempt is the full resolved path, so that directory must now exist.
        EXPECT_TRUE(std::filesystem::is_directory(row.expected.back()));
        // DirName keeps the caller's spelling; the path is resolved in a working copy.
        EXPECT_EQ(list.Get(DirName), row.name);
    }
}

TEST(MakeDir, RelativeNamesResolveAgainstTheCurrentDirectory) {
    TempDir dir;
    test::InDirectory here(dir.path());
    const std::string cwd = std::filesystem::current_path().string();
    List list;
    // Resolves to p/q/r. The "." and ".." parts are gone before the walk starts, which leaves
    // three levels and again six attempts.
    list.Set(DirName, "p/./q/../q/r");
    DirCreateRecorder recorder;
    EXPECT_EQ(ZibNameMakeDir(list), 0);
    EXPECT_EQ(recorder.calls.size(), 6u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "p/q/r"));
    // Nothing but the chain itself was made.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir.path()),
                            std::filesystem::recursive_directory_iterator()),
              3);
}

// The directory a composed name lies in is the one made, down to a folder
// whose name is one letter long.
TEST(MakeDir, CreatesTheDirectoryOfAComposedName) {
    // Very short relative prefixes, where a walk that cuts too early would lose the only level
    // there is.
    for (const char *prefix : {"x", "1", "xy", "x/y"}) {
        SCOPED_TRACE(prefix);
        TempDir dir;
        test::InDirectory here(dir.path());
        List list;
        list.Set(NamePrefix, prefix);
        list.Set(NameFileRoot, "S");
        list.Set(NamePatternFront, "%s%04d");
        list.Set(NameVariableFront, "r,p");
        list.Set(NamePatternBack, "%s%04d");
        list.Set(NameVariableBack, "r,p");
        list.SetLong(NameLongNames, 1);
        // Composing only writes names into the list; the directory is not made until the next
        // call.
        ASSERT_EQ(ZibNameMakeNameEx(list, 1, nullptr, 1), 0);
        EXPECT_EQ(list.Get(DirName), prefix);
        EXPECT_EQ(ZibNameMakeDir(list), 0);
        EXPECT_TRUE(std::filesystem::is_directory(dir / prefix));
    }
}

TEST(MakeDir, ChainsThatCannotBeMadeFail) {
    TempDir dir;
    test::InDirectory here(dir.path());
    test::WriteFile(dir / "file", "x");
    struct Row {
        const char *what;
        std::string name;
        Calls expected; // empty: not compared
    } rows[] = {
        {"under a file", dir / "file/x/y", {}},
        {"a share is not resolved and runs out of cut points at the server",
         "\\\\srv\\share\\dir",
         {"\\\\srv\\share\\dir", "\\\\srv\\share", "\\\\srv"}},
        {"a scheme ends where it cuts to itself",
         "xyz://host/dir",
         {"xyz://host/dir", "xyz://host", "xyz://"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        List list;
        list.Set(DirName, row.name);
        DirCreateRecorder recorder;
        EXPECT_EQ(ZibNameMakeDir(list), ZIBNAME_EMAKEDIR);
        // The calls under the file depend on where the temporary directory lies, so that row
        // checks only the result.
        if (!row.expected.empty()) {
            EXPECT_EQ(recorder.calls, row.expected);
        }
        EXPECT_EQ(list.Get(DirName), row.name);
    }
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1); // only the file: nothing was made for the share or the scheme
}

TEST(MakeDir, AWalkThatCreatesNothingEndsAtTheRoot) {
    TempDir dir;
    List list;
    list.Set(DirName, dir / "a");
    DirCreateRecorder recorder(/*failAll=*/true);
    EXPECT_EQ(ZibNameMakeDir(list), ZIBNAME_EMAKEDIR);
    // A single pass, up to "/" and no further.
    Calls expected{dir / "a"};
    // Lists the parents from the temporary directory upward; the root is added after the loop,
    // because the loop stops before it.
    for (std::filesystem::path p = dir.path(); p != p.root_path(); p = p.parent_path())
        expected.push_back(p);
    expected.push_back("/");
    EXPECT_EQ(recorder.calls, expected);
}

TEST(MakeDir, WithoutAWorkingPathNothingIsCreated) {
    TempDir dir;
    TagList bare = nullptr;
    ASSERT_EQ(TagListNew(&bare), 0);
    {
        // The inner scope removes the hook before the list is released, and the recorder made
        // further down starts with an empty log.
        DirCreateRecorder recorder;
        EXPECT_EQ(ZibNameMakeDir(bare), ZIBNAME_ENOTAG);
        EXPECT_EQ(ZibNameMakeDir(nullptr), ZIBNAME_ENOTAG);
        // The tag now exists but holds a number, so the error changes from a missing tag to a
        // wrong type.
        WriteLongTag(bare, DirName, 7);
        EXPECT_EQ(ZibNameMakeDir(bare), ZIBNAME_ETAGTYPE);
        EXPECT_EQ(recorder.calls, Calls{});
    }
    TagListFree(bare);

    // A resolved path longer than 260 characters would be cut to another
    // directory; a vanished current directory resolves to nothing.
    std::filesystem::create_directory(dir / "gone");
    test::InDirectory here(dir / "gone");
    List list;
    // The name alone is under the limit; it passes 260 characters only once the current directory
    // is put in front of it.
    list.Set(DirName, std::string(250, 'n'));
    DirCreateRecorder recorder;
    EXPECT_EQ(ZibNameMakeDir(list), ZIBNAME_EMAKEDIR);
    // The current directory is removed while still in use, so the relative name "x" has nothing
    // left to be resolved against.
    std::filesystem::remove(dir / "gone");
    list.Set(DirName, "x");
    EXPECT_EQ(ZibNameMakeDir(list), ZIBNAME_EMAKEDIR);
    // Both cases failed while the path was being worked out, before any creation was tried.
    EXPECT_EQ(recorder.calls, Calls{});
}

} // namespace
} // namespace zibname
