// The journal, undo and the target lock under attack: runs that fail, are
// killed or race each other, files that others put in their place, and
// journals and sources that others planted. The tool runs as a subprocess
// on real folders.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/concat.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char *kDuplex = "####\\$$$$####";

class JournalTest : public ::testing::Test {
protected:
    ToolRun Tool(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
        return RunTool({std::move(args), f_.dir(), std::move(env), ""});
    }
    static std::vector<std::string> StoreArgs(std::vector<std::string> more,
                                              const std::string &prefix = "scans") {
        std::vector<std::string> args{"store", "-s", kDuplex, "-r", "SCAN", "-p", prefix, "--suffix", ".pgm"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    static bool WaitFor(const std::function<bool()> &done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static size_t Size(const std::string &path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }
    static int Lines(const std::string &text, const std::string &start) {
        int count = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            count += line.rfind(start, 0) == 0;
        return count;
    }
    // The journal files of the runs into folder, one a run.
    int Runs(const std::string &folder) const {
        int count = 0;
        std::error_code ignored;
        for (const auto &entry : fs::directory_iterator(f_.Path(folder), ignored))
            count += entry.path().filename().string().rfind(".zibname-journal.", 0) == 0;
        return count;
    }
    // Runs a shell command as user nobody; false when that cannot be done here.
    static bool AsNobody(const std::string &command) {
        if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) return false;
        std::string line = "setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c '" + command + "'";
        return std::system(line.c_str()) == 0;
    }

    Folder f_;
};

// A step that failed, and a file that someone else put at its name or in
// place of a stored one: undo removes and moves back only what the run
// stored, and names what it leaves.
TEST_F(JournalTest, UndoTouchesOnlyWhatTheRunStored) {
    struct Row {
        const char *label;
        bool copy;
        const char *other; // the stored name whose file someone else made
        const char *undone;
    } rows[] = {
        {"copy, the failed step's name taken", true, "scans/0001/SCAN0003.pgm", "undone: 2 files; 1 left"},
        {"move, the failed step's name taken", false, "scans/0001/SCAN0003.pgm", "undone: 2 files; 1 left"},
        {"copy, a stored page replaced", true, "scans/0001/SCAN0002.pgm", "undone: 1 files; 1 left"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Folder f;
        f.Pages("pages", 5);
        std::vector<std::string> args = StoreArgs({"pages"});
        if (row.copy) args.push_back("--copy");
        ToolRun run = RunTool({args, f.dir(), {{"ZIBNAME_TOOL_FAIL_AT", "3"}}, ""});
        ASSERT_EQ(run.status, 4) << run.err;
        fs::remove(f.Path(row.other));
        f.Write(row.other, "another page, found nowhere else");

        run = RunTool({{"undo", "-p", "scans"}, f.dir(), {}, ""});
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_THAT(run.out,
                    HasSubstr(std::string("left ") + row.other + " is not the file this run stored"));
        EXPECT_THAT(run.err, HasSubstr(row.other));
        EXPECT_EQ(f.Read(row.other), "another page, found nowhere else");
        std::map<std::string, std::string> expected{{row.other, "another page, found nowhere else"}};
        for (int i = 1; i <= 5; ++i)
            expected["pages/page" + std::to_string(i) + ".pgm"] = "page " + std::to_string(i);
        EXPECT_THAT(run.out, HasSubstr(row.undone));
        EXPECT_EQ(f.Files(), expected);
    }
}

// Undo goes on past what it cannot undo, says what it left, and counts only
// what it put back; once the blocked name is free, undo finishes the run.
TEST_F(JournalTest, UndoGoesOnAndCountsTruthfully) {
    f_.Pages("pages", 6);
    ToolRun run = Tool(StoreArgs({"pages"}), {{"ZIBNAME_TOOL_FAIL_AT", "6"}});
    ASSERT_EQ(run.status, 4);
    fs::remove(f_.Path("scans/0001/SCAN0002.pgm")); // lost by the user
    f_.Write("pages/page4.pgm", "a new page 4");    // blocks the way back

    run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(Lines(run.out, "scans/0001/"), 3) << run.out;
    EXPECT_THAT(run.out, HasSubstr("left scans/0001/SCAN0002.pgm is gone"));
    EXPECT_THAT(run.out, HasSubstr("left cannot put scans/0001/SCAN0004.pgm back: pages/page4.pgm exists"));
    EXPECT_THAT(run.out, HasSubstr("undone: 3 files; 2 left where they are"));
    EXPECT_THAT(run.err, HasSubstr("run undo again once mended"));
    EXPECT_EQ(f_.Read("pages/page5.pgm"), "page 5");
    EXPECT_EQ(f_.Read("pages/page6.pgm"), "page 6"); // never moved, not "moved back"
    EXPECT_EQ(f_.Read("scans/0001/SCAN0004.pgm"), "page 4");

    fs::rename(f_.Path("pages/page4.pgm"), f_.Path("page4-new.pgm"));
    run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "scans/0001/SCAN0004.pgm -> pages/page4.pgm\nundone: 1 files\n");
    EXPECT_EQ(f_.Read("pages/page4.pgm"), "page 4");
    EXPECT_FALSE(f_.Has("scans"));
    EXPECT_EQ(Tool({"undo", "-p", "scans"}).status, 4); // nothing left to undo
}

// Sources that a run cannot store faithfully stop it before anything moves.
TEST_F(JournalTest, BadSourcesStopTheRunBeforeAnythingMoves) {
    f_.Pages("pages", 3);
    f_.Write("elsewhere/img.pgm", "linked page");
    fs::create_directories(f_.Path("fifo"));
    ASSERT_EQ(mkfifo(f_.Path("fifo/in.pgm").c_str(), 0600), 0);
    fs::create_directories(f_.Path("links"));
    fs::create_symlink("../elsewhere/img.pgm", f_.Path("links/a.pgm"));
    fs::create_directories(f_.Path("dangling"));
    fs::create_symlink("../nowhere.pgm", f_.Path("dangling/b.pgm"));
    fs::create_directory_symlink("pages", f_.Path("linked"));
    struct Row {
        std::vector<std::string> sources;
        bool copy;
        std::string message;
    } rows[] = {
        {{"pages/page1.pgm", "links"},
         false,
         "links/a.pgm is a symbolic link: a move would store the link, not "
         "the page; use --copy"},
        {{"pages", "dangling"}, true, "dangling/b.pgm is a symbolic link to nothing"},
        {{"pages", "dangling"}, false, "dangling/b.pgm is a symbolic link to nothing"},
        {{"pages", "fifo"}, true, "fifo/in.pgm is a FIFO, not a page image"},
        {{"pages/page1.pgm", "pages/page1.pgm"},
         false,
         "pages/page1.pgm and pages/page1.pgm are the same file"},
        {{"pages", "./pages/page2.pgm"}, true, "pages/page2.pgm and ./pages/page2.pgm are the same file"},
        // Named by a link, a folder could be another by the time a file
        // of it is taken.
        {{"linked"}, false, "the source folder linked is a symbolic link; name the folder it leads to"},
        {{"linked/page1.pgm"},
         true,
         "the source folder linked is a symbolic link; name the folder it leads to"},
    };
    const auto before = f_.Files();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = StoreArgs(row.sources);
        if (row.copy) args.push_back("--copy");
        ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(row.message));
        EXPECT_EQ(f_.Files(), before);
        EXPECT_FALSE(f_.Has("scans"));
    }
    // Copied, a link stores the page it points to, as a file of its own.
    ToolRun run = Tool(StoreArgs({"--copy", "links"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::symlink_status(f_.Path("scans/0001/SCAN0001.pgm")).type(), fs::file_type::regular);
    EXPECT_EQ(f_.Read("scans/0001/SCAN0001.pgm"), "linked page");
}

// A folder on the way to the sources swapped for another while the run
// goes on: every step stays in the folder the run opened.
TEST_F(JournalTest, SourceFolderSwappedMidRunIsNotFollowed) {
    f_.Pages("real1/sub", 2);
    f_.Pages("real2/sub", 2, "secret");
    fs::create_directory_symlink("real1", f_.Path("m"));
    const auto before = f_.Files();
    int pid = StartTool({StoreArgs({"m/sub"}), f_.dir(), {{"ZIBNAME_TOOL_DISK", "pause:1:rename"}}, ""});
    ASSERT_TRUE(
        WaitFor([&] { return f_.Read(".tool-err").find("zibname-test: pause") != std::string::npos; }));
    fs::remove(f_.Path("m"));
    fs::create_directory_symlink("real2", f_.Path("m"));
    kill(pid, SIGUSR1);
    ToolRun run = WaitTool(pid, f_.dir());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f_.Read("scans/0001/SCAN0001.pgm"), "page 1");
    EXPECT_EQ(f_.Read("scans/0001/SCAN0002.pgm"), "page 2");
    EXPECT_EQ(f_.Read("real2/sub/secret1.pgm"), "secret 1");
    EXPECT_EQ(f_.Read("real2/sub/secret2.pgm"), "secret 2");
    EXPECT_FALSE(f_.Has("real1/sub/page1.pgm"));
}

// A move to another file system keeps the modification time and the mode,
// and its undo brings them back too.
TEST_F(JournalTest, MoveAcrossFileSystemsKeepsTimeAndMode) {
    Folder other("/dev/shm");
    struct stat here, there;
    if (other.dir().empty() || stat(f_.dir().c_str(), &here) != 0 || stat(other.dir().c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    other.Pages("pages", 2);
    const std::string source = other.Path("pages/page1.pgm");
    ASSERT_EQ(chmod(source.c_str(), 0666), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    ToolRun run = Tool(StoreArgs({other.Path("pages")}));
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat stored;
    ASSERT_EQ(stat(f_.Path("scans/0001/SCAN0001.pgm").c_str(), &stored), 0);
    EXPECT_EQ(stored.st_mode & 07777, 0666u);
    EXPECT_EQ(stored.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(stored.st_mtim.tv_nsec, 123456789);
    EXPECT_FALSE(other.Has("pages/page1.pgm"));

    run = Tool({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(stat(source.c_str(), &stored), 0);
    EXPECT_EQ(stored.st_mode & 07777, 0666u);
    EXPECT_EQ(stored.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(other.Read("pages/page1.pgm"), "page 1");
}

// A copy killed halfway leaves nothing where the file system has files
// without a name; elsewhere it leaves its partial file under the temporary
// name, and undo removes it, as does the next run into the target.
TEST_F(JournalTest, KilledCopyLeavesNothingBehind) {
    Folder other("/dev/shm");
    struct Row {
        const char *label;
        bool copy;
        bool otherFileSystem;
        bool undo; // or a next run
    } rows[] = {
        {"copy, then undo", true, false, true},
        {"copy, then the next run", true, false, false},
        {"move across file systems, then undo", false, true, true},
        {"move across file systems, then the next run", false, true, false},
    };
    for (const Row &row : rows)
        for (bool named : {false, true}) {
            SCOPED_TRACE(std::string(row.label) + (named ? ", named temporaries" : ", unnamed copies"));
            if (row.otherFileSystem && other.dir().empty()) continue;
            Folder f;
            const Folder &from = row.otherFileSystem ? other : f;
            from.Pages("pages", 4);
            std::vector<std::string> args = StoreArgs({from.Path("pages")});
            if (row.copy) args.push_back("--copy");
            std::vector<std::pair<std::string, std::string>> env{{"ZIBNAME_TOOL_STALL_AT", "3"}};
            if (named) env.push_back({"ZIBNAME_TOOL_NAMED_COPIES", "1"});
            int pid = StartTool({args, f.dir(), env, ""});
            ASSERT_TRUE(WaitFor(
                [&] { return f.Read(".tool-err").find("waiting for SIGUSR1") != std::string::npos; }));
            kill(pid, SIGKILL);
            WaitTool(pid, f.dir());
            EXPECT_EQ(f.Has("scans/0001/SCAN0003"), named);

            ToolRun run;
            if (row.undo) {
                run = RunTool({{"undo", "-p", "scans"}, f.dir(), {}, ""});
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_THAT(run.out, HasSubstr("undone: 2 files"));
                EXPECT_FALSE(f.Has("scans"));
            } else {
                from.Pages("more", 2, "more");
                run = RunTool({StoreArgs({"--continue", "--copy", from.Path("more")}), f.dir(), {}, ""});
                EXPECT_EQ(run.status, 0) << run.err;
                if (named) {
                    EXPECT_THAT(run.out, HasSubstr("removed " + std::string("scans/0001/SCAN0003")));
                }
                EXPECT_EQ(f.Read("scans/0001/SCAN0003.pgm"), "more 1");
                EXPECT_FALSE(f.Has("scans/0001/SCAN0003"));
            }
            for (int i = row.undo ? 1 : 3; i <= 4; ++i)
                EXPECT_EQ(from.Read("pages/page" + std::to_string(i) + ".pgm"), "page " + std::to_string(i));
            std::error_code ignored;
            fs::remove_all(from.Path("pages"), ignored);
            fs::remove_all(from.Path("more"), ignored);
        }
}

// The partial copy of a killed run is cleared by a later run into the same
// folder even where the next run did not find it: the target renamed since,
// or a run in between that could not prove it (its source was away then).
TEST_F(JournalTest, PartialCopiesOfEveryStoppedRunAreCleared) {
    struct Row {
        const char *label;
        const char *target; // the killed run's target under its name now
        bool runBetween;    // a run while the killed run's source is away
    } rows[] = {
        {"the target renamed", "moved", false},
        {"an earlier run's", "scans", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Folder f;
        f.Pages("pages", 4);
        // Named copies: a partial copy under its temporary name is what a
        // file system without unnamed files leaves.
        int pid = StartTool({StoreArgs({"--copy", "pages"}),
                             f.dir(),
                             {{"ZIBNAME_TOOL_STALL_AT", "3"}, {"ZIBNAME_TOOL_NAMED_COPIES", "1"}},
                             ""});
        ASSERT_TRUE(WaitFor([&] { return Size(f.Path("scans/0001/SCAN0003")) > 0; }));
        kill(pid, SIGKILL);
        WaitTool(pid, f.dir());
        fs::rename(f.Path("scans"), f.Path(row.target));
        const std::string temp = Concat(row.target, "/0001/SCAN0003");
        if (row.runBetween) {
            fs::rename(f.Path("pages"), f.Path("away"));
            f.Pages("between", 1, "between");
            ToolRun between = RunTool({StoreArgs({"--continue", "between"}), f.dir(), {}, ""});
            ASSERT_EQ(between.status, 0) << between.err;
            ASSERT_TRUE(f.Has(temp));
            fs::rename(f.Path("away"), f.Path("pages"));
        }
        f.Pages("more", 1, "more");
        ToolRun run = RunTool({StoreArgs({"--continue", "more"}, row.target), f.dir(), {}, ""});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out,
                    HasSubstr(Concat("removed ", temp, ", the partial copy of a run that was stopped")));
        EXPECT_FALSE(f.Has(temp));
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(f.Read("pages/page" + std::to_string(i) + ".pgm"), "page " + std::to_string(i));
    }
}

// A target moved after its run: undo of its journal follows it, knowing it
// by its device and inode, and takes the moves and copies back from there.
TEST_F(JournalTest, UndoFollowsAMovedTarget) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        Folder f;
        f.Pages("pages", 2);
        std::vector<std::string> args = StoreArgs({"pages"}, "t");
        if (copy) args.push_back("--copy");
        ASSERT_EQ(RunTool({args, f.dir(), {}, ""}).status, 0);
        fs::rename(f.Path("t"), f.Path("t2"));
        ToolRun run = RunTool({{"undo", "--journal", "t2/.zibname-journal"}, f.dir(), {}, ""});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr("undone: 2 files"));
        EXPECT_EQ(f.Read("pages/page1.pgm"), "page 1");
        EXPECT_EQ(f.Read("pages/page2.pgm"), "page 2");
        EXPECT_FALSE(f.Has("t2/0001/SCAN0001.pgm"));
        EXPECT_FALSE(f.Has("t2/0001/SCAN0002.pgm"));
        // Another folder at the old name, even with the journal, is not
        // the target.
        ASSERT_EQ(RunTool({args, f.dir(), {}, ""}).status, 0);
        fs::rename(f.Path("t"), f.Path("t3"));
        fs::create_directories(f.Path("t"));
        const std::string journal = f.Journal("t3");
        fs::copy_file(f.Path(journal), f.Path("t/" + fs::path(journal).filename().string()));
        run = RunTool({{"undo", "-p", "t"}, f.dir(), {}, ""});
        EXPECT_EQ(run.status, 4);
        EXPECT_THAT(run.err, HasSubstr("is not the folder the run stored into"));
        EXPECT_TRUE(f.Has("t3/0001/SCAN0001.pgm"));
    }
}

// A source folder that user nobody swaps for a link to a folder only root
// may write, after root stored from it: root's undo puts nothing there.
TEST_F(JournalTest, UndoPutsNothingIntoASwappedSourceFolder) {
    chmod(f_.dir().c_str(), 0755);
    fs::create_directories(f_.Path("inbox"));
    chmod(f_.Path("inbox").c_str(), 01777);
    fs::create_directories(f_.Path("secret"));
    chmod(f_.Path("secret").c_str(), 0700);
    const std::string sub = f_.Path("inbox/a/sub");
    if (!AsNobody("mkdir -p " + sub + " && echo one > " + sub + "/p1.pgm && echo two > " + sub + "/p2.pgm"))
        GTEST_SKIP() << "cannot run a command as user nobody here";
    ToolRun run = Tool(StoreArgs({"inbox/a/sub"}));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(
        AsNobody("mv " + sub + " " + f_.Path("inbox/a/old") + " && ln -s " + f_.Path("secret") + " " + sub));
    run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 4);
    EXPECT_THAT(run.err, HasSubstr("the folder inbox/a/sub is not the one the run took it from"));
    EXPECT_TRUE(fs::is_empty(f_.Path("secret")));
    EXPECT_EQ(f_.Read("scans/0001/SCAN0001.pgm"), "one\n");
    // Mended, the next undo puts the pages back.
    ASSERT_TRUE(AsNobody("rm " + sub + " && mv " + f_.Path("inbox/a/old") + " " + sub));
    run = Tool({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f_.Read("inbox/a/sub/p1.pgm"), "one\n");
}

// Moves across file systems killed at every disk step, store's and undo's:
// the next run or undo leaves each page exactly once, and no temporary
// file behind; a name of 250 bytes goes there and back too.
TEST_F(JournalTest, KilledMovesAcrossFileSystemsStoreEachPageOnce) {
    Folder other("/dev/shm");
    struct stat here, there;
    if (other.dir().empty() || stat(f_.dir().c_str(), &here) != 0 || stat(other.dir().c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string longName = std::string(246, 'l') + ".pgm";
    auto pages = [&] {
        other.Pages("pages", 2);
        other.Write("pages/" + longName, "long page");
    };
    auto expectEachOnce = [&](const Folder &f, bool stored) {
        std::map<std::string, int> seen;
        for (const auto &[name, content] : f.Files())
            if (name.rfind(".tool-", 0) != 0) ++seen[content];
        for (const auto &[name, content] : other.Files())
            ++seen[content];
        EXPECT_EQ(seen, (std::map<std::string, int>{{"page 1", 1}, {"page 2", 1}, {"long page", 1}}));
        for (const Folder *folder : {&f, static_cast<const Folder *>(&other)})
            for (const auto &entry : fs::recursive_directory_iterator(folder->dir()))
                EXPECT_EQ(entry.path().string().find("zibname-part"), std::string::npos) << entry.path();
        if (stored) {
            EXPECT_TRUE(fs::is_empty(other.Path("pages")));
        }
    };
    int points = 0;
    // A store killed at call n, then store --continue.
    for (long n = 1;; ++n) {
        SCOPED_TRACE("store killed at call " + std::to_string(n));
        Folder f;
        pages();
        ToolRun run = RunTool({StoreArgs({other.Path("pages")}),
                               f.dir(),
                               {{"ZIBNAME_TOOL_DISK", "kill:" + std::to_string(n)}},
                               ""});
        if (run.err.find("zibname-test: kill") == std::string::npos) {
            ASSERT_EQ(run.status, 0) << run.err;
            break;
        }
        ++points;
        run = RunTool({StoreArgs({"--continue", other.Path("pages")}), f.dir(), {}, ""});
        if (run.status != 0) { // every page was stored
            EXPECT_THAT(run.err, HasSubstr("no page image")) << run.err;
        }
        expectEachOnce(f, true);
        std::error_code ignored;
        fs::remove_all(other.Path("pages"), ignored);
        ASSERT_LT(n, 200);
    }
    // An undo killed at call n, then undo again.
    for (long n = 1;; ++n) {
        SCOPED_TRACE("undo killed at call " + std::to_string(n));
        Folder f;
        pages();
        ASSERT_EQ(RunTool({StoreArgs({other.Path("pages")}), f.dir(), {}, ""}).status, 0);
        ToolRun run = RunTool(
            {{"undo", "-p", "scans"}, f.dir(), {{"ZIBNAME_TOOL_DISK", "kill:" + std::to_string(n)}}, ""});
        if (run.err.find("zibname-test: kill") == std::string::npos) {
            ASSERT_EQ(run.status, 0) << run.err;
            break;
        }
        ++points;
        run = RunTool({{"undo", "-p", "scans"}, f.dir(), {}, ""});
        if (run.status != 0) { // killed as it closed the journal: every page was back
            EXPECT_THAT(run.err, HasSubstr("no store run in the journal")) << run.err;
        }
        expectEachOnce(f, false);
        EXPECT_EQ(other.Read("pages/" + longName), "long page");
        std::error_code ignored;
        fs::remove_all(other.Path("pages"), ignored);
        ASSERT_LT(n, 200);
    }
    std::printf("killed moves across file systems at %d points\n", points);
}

// A user who may read but not delete in the source folder: a move across
// file systems cannot remove the source, so it takes its copy back.
TEST_F(JournalTest, MoveThatCannotRemoveItsSourceLeavesNoCopy) {
    Folder other("/dev/shm");
    if (other.dir().empty()) GTEST_SKIP() << "no /dev/shm";
    other.Pages("pages", 3);
    chmod(other.dir().c_str(), 0755);
    chmod(f_.dir().c_str(), 0777);
    std::string command = std::string(ZIBNAME_TOOL_BINARY) + " store -s \"####\\$$$$####\" -r SCAN -p " +
                          f_.Path("scans") + " --suffix .pgm " + other.Path("pages") + " 2> " +
                          f_.Path("err");
    if (!AsNobody("true")) GTEST_SKIP() << "cannot run a command as user nobody here";
    EXPECT_FALSE(AsNobody(command));
    EXPECT_THAT(f_.Read("err"), HasSubstr("Permission denied"));
    EXPECT_THAT(f_.Read("err"), HasSubstr("0 of 3 pages stored, every other file untouched"));
    for (const auto &[name, content] : f_.Files())
        EXPECT_EQ(name.find("SCAN"), std::string::npos) << name;
    EXPECT_EQ(other.Files().size(), 3u);
}

// Copies are flushed with their batch, one flush of each file system per
// thousand pages, not one each: a run of 1,500 syncs twice.
TEST_F(JournalTest, CopiesAreFlushedOncePerThousand) {
    for (int i = 1; i <= 1500; ++i)
        f_.Write("pages/p" + std::to_string(i) + ".pgm", "x");
    for (const char *op : {"sync", "syncfs"}) {
        SCOPED_TRACE(op);
        ToolRun run = Tool({{"store", "--copy", "-q", "-s", "$$$$######.pgm", "-r", "S", "-p",
                             std::string("scans-") + op, "pages"}},
                           {{"ZIBNAME_TOOL_DISK", std::string("count:0:") + op}});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, HasSubstr("zibname-test: 2 disk calls"));
    }
}

// The flush of the first thousand pages runs beside the moves of the next:
// when it fails, the run stops at the next flush with the cause, having
// flushed what it did, and undo takes every page back.
TEST_F(JournalTest, AFlushFailingBesideTheRunStopsIt) {
    for (int i = 1; i <= 2500; ++i)
        f_.Write("pages/p" + std::to_string(i) + ".pgm", std::to_string(i));
    ToolRun run = Tool({{"store", "-q", "-s", "$$$$######.pgm", "-r", "S", "-p", "scans", "pages"}},
                       {{"ZIBNAME_TOOL_DISK", "fail:1:sync"}});
    EXPECT_EQ(run.status, 4);
    EXPECT_THAT(run.err, HasSubstr("cannot sync scans to disk: Input/output error; "));
    EXPECT_FALSE(f_.Has("scans/S002001.pgm"));
    ToolRun undo = Tool({"undo", "-p", "scans"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_THAT(undo.out, HasSubstr("undone: 2000 files"));
    EXPECT_EQ(f_.Read("pages/p2000.pgm"), "2000");
    EXPECT_EQ(f_.Read("pages/p2500.pgm"), "2500");
}

// Where flock locks nothing, two runs into one target go on side by side:
// each writes a journal of its own, so their lines cannot interleave, and
// each undo takes one run back whole.
TEST_F(JournalTest, RunsThatShareATargetKeepTheirOwnJournals) {
    f_.Pages("a", 2, "a");
    f_.Pages("b", 2, "b");
    const std::vector<std::pair<std::string, std::string>> noLocks{
        {"LD_PRELOAD", ZIBNAME_FLOCK_NOOP}, {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    auto paused = noLocks;
    paused.push_back({"ZIBNAME_TOOL_DISK", "pause:1:rename"});
    auto store = [&](const char *root, const char *folder) {
        return std::vector<std::string>{"store",          "-s",       "$$##", "-r",           root, "-p",
                                        f_.Path("scans"), "--suffix", ".pgm", f_.Path(folder)};
    };
    // The first run stops before its first move; the second runs whole.
    int first = StartTool({store("A", "a"), f_.dir(), paused, ""});
    ASSERT_TRUE(
        WaitFor([&] { return f_.Read(".tool-err").find("zibname-test: pause") != std::string::npos; }));
    fs::create_directories(f_.Path("w2"));
    ToolRun second = RunTool({store("B", "b"), f_.Path("w2"), noLocks, ""});
    ASSERT_EQ(second.status, 0) << second.err;
    kill(first, SIGUSR1);
    ASSERT_EQ(WaitTool(first, f_.dir()).status, 0);
    EXPECT_EQ(f_.Read("scans/A02.pgm"), "a 2");
    EXPECT_EQ(f_.Read("scans/B02.pgm"), "b 2");
    for (int i = 0; i < 2; ++i) {
        ToolRun undo = Tool({"undo", "-p", "scans"});
        ASSERT_EQ(undo.status, 0) << undo.err;
        EXPECT_THAT(undo.out, HasSubstr("undone: 2 files"));
    }
    EXPECT_EQ(f_.Read("a/a1.pgm"), "a 1");
    EXPECT_EQ(f_.Read("b/b2.pgm"), "b 2");
}

// A journal that someone else could have written or swapped is refused by
// undo and by the next run, before either changes anything.
TEST_F(JournalTest, UntrustedJournalIsRefused) {
    struct Row {
        const char *why;
        std::function<void(const std::string &journal)> tamper;
        bool needsRoot = false; // only root can give a file away
    } rows[] = {
        {"belongs to another user (uid 65534)",
         [](const std::string &j) { ASSERT_EQ(chown(j.c_str(), 65534, 65534), 0); }, true},
        {"may be written by other users", [](const std::string &j) { ASSERT_EQ(chmod(j.c_str(), 0666), 0); }},
        {"is a symbolic link",
         [](const std::string &j) {
             fs::rename(j, j + ".real");
             fs::create_symlink(j + ".real", j);
         }},
        {"is not a regular file",
         [](const std::string &j) {
             fs::rename(j, j + ".real");
             ASSERT_EQ(mkfifo(j.c_str(), 0600), 0);
         }},
        {"has more than one name (a hard link)",
         [](const std::string &j) { fs::create_hard_link(j, j + ".other"); }},
    };
    for (const Row &row : rows) {
        if (row.needsRoot && geteuid() != 0) continue;
        SCOPED_TRACE(row.why);
        Folder f;
        f.Pages("pages", 3);
        ASSERT_EQ(RunTool({StoreArgs({"pages/page1.pgm", "pages/page2.pgm"}), f.dir(), {}, ""}).status, 0);
        const std::string journal = f.Journal("scans");
        row.tamper(f.Path(journal));
        const auto before = f.Files();
        for (const std::vector<std::string> &args : {std::vector<std::string>{"undo", "-p", "scans"},
                                                     StoreArgs({"--continue", "pages/page3.pgm"})}) {
            ToolRun run = RunTool({args, f.dir(), {}, ""});
            EXPECT_EQ(run.status, 4) << args.front();
            EXPECT_EQ(run.err,
                      "zibname: the journal " + journal + " " + std::string(row.why) + "; refused\n");
            EXPECT_EQ(f.Files(), before);
        }
    }
}

// The attack itself: in a world-writable scans folder, user nobody plants a
// journal that tells root's undo to delete a file of root's.
TEST_F(JournalTest, PlantedJournalDeletesNothing) {
    fs::create_directories(f_.Path("scans"));
    fs::create_directories(f_.Path("keep"));
    f_.Write("keep/keep.conf", "root's settings");
    chmod(f_.dir().c_str(), 0755);
    chmod(f_.Path("scans").c_str(), 01777);
    chmod(f_.Path("keep").c_str(), 0700);
    const std::string scans = f_.Path("scans"), keep = f_.Path("keep/keep.conf");
    const std::string planted = "run 2026-01-01T00:00:00Z\\ntarget " + scans +
                                "\\nsource /\\ncopy /nonexistent " + keep + " " + scans + "/x 1 1 1 1\\n";
    if (!AsNobody("printf \"" + planted + "\" > " + scans + "/.zibname-journal"))
        GTEST_SKIP() << "cannot run a command as user nobody here";
    ToolRun run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 4);
    EXPECT_THAT(run.err, HasSubstr("belongs to another user (uid 65534); refused"));
    EXPECT_EQ(f_.Read("keep/keep.conf"), "root's settings");
}

// A damaged journal, or one whose steps reach outside what its run
// declared, is refused naming the line; not even its sound steps are taken.
TEST_F(JournalTest, DamagedJournalNamesTheLineAndChangesNothing) {
    f_.Pages("pages", 1);
    ASSERT_EQ(Tool(StoreArgs({"--copy", "pages"})).status, 0);
    const std::string file = f_.Journal("scans");
    const std::string journal = f_.Read(file);
    const std::string scans = f_.Path("scans"), pages = f_.Path("pages");
    const std::string ids = " 1 2 3 4";
    struct Row {
        std::string line, message;
    } rows[] = {
        {"frobnicate /x", "unknown entry \"frobnicate\""},
        {"undone x", "\"x\" is not a number"},
        {"undone 99", "no step 99 in this run"},
        {"made 99 1 2 3 4", "no step 99 in this run"},
        {"copy " + pages + "/page1.pgm " + scans + "/a", "\"copy\" takes 7 values, not 2"},
        {"copy " + pages + "/page1.pgm " + f_.Path("keep.conf") + " " + scans + "/t" + ids,
         "lies outside the run's target"},
        {"move /etc/passwd " + scans + "/a " + scans + "/t" + ids,
         "/etc/passwd is not in a source folder the run declared"},
        {"move " + pages + "/page1.pgm " + scans + "/../x " + scans + "/t" + ids,
         "is not an absolute, folded path"},
        {"move pages/page1.pgm " + scans + "/a " + scans + "/t" + ids, "is not an absolute, folded path"},
        {"mkdir " + scans + "/a%zz", "a bad %-escape in a path"},
        {"mkdir /etc/x", "/etc/x is neither in nor above the run's target"},
        {"source /tmp", "a source folder declared after the first step"},
        {"", "an empty line"},
    };
    const size_t number = std::count(journal.begin(), journal.end(), '\n') + 1;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        f_.Write(file, journal + row.line + "\n");
        chmod(f_.Path(file).c_str(), 0644);
        const auto before = f_.Files();
        ToolRun run = Tool({"undo", "-p", "scans"});
        EXPECT_EQ(run.status, 4);
        EXPECT_THAT(run.err, HasSubstr("zibname: the journal " + file + " is damaged at line " +
                                       std::to_string(number) + ": "));
        EXPECT_THAT(run.err, HasSubstr(row.message));
        EXPECT_THAT(run.err, HasSubstr("; nothing was changed\n"));
        EXPECT_EQ(f_.Files(), before);
    }
    // A journal whose first line is no run.
    f_.Write(file, "copy x\n");
    EXPECT_THAT(Tool({"undo", "-p", "scans"}).err, HasSubstr("damaged at line 1: no run begins here"));
}

// State files are never followed through a symbolic link: root's run does not
// append to, or lock, the file a link planted in the target points to.
TEST_F(JournalTest, StateFilesAreNotFollowed) {
    for (const char *name : {".zibname-journal", ".zibname-lock"}) {
        SCOPED_TRACE(name);
        Folder f;
        f.Pages("pages", 2);
        f.Write("secret", "root only");
        chmod(f.Path("secret").c_str(), 0600);
        fs::create_directories(f.Path("scans"));
        fs::create_symlink(f.Path("secret"), f.Path("scans/") + name);
        ToolRun run = RunTool({StoreArgs({"pages"}), f.dir(), {}, ""});
        EXPECT_EQ(run.status, 4);
        EXPECT_THAT(run.err, HasSubstr(std::string("scans/") + name + " is a symbolic link; refused"));
        EXPECT_EQ(f.Read("secret"), "root only");
        EXPECT_EQ(f.Read("pages/page1.pgm"), "page 1");
    }
}

// A run holds its target for its whole length: a second run into it stops
// at once, before it touches anything, and so does an undo.
TEST_F(JournalTest, SecondRunIntoATargetStopsAtOnce) {
    f_.Pages("pages", 2);
    ASSERT_EQ(Tool(StoreArgs({"pages/page1.pgm"})).status, 0);
    const std::string journal = f_.Read(f_.Journal("scans"));
    int lock = open(f_.Path("scans/.zibname-lock").c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    for (const std::vector<std::string> &args :
         {StoreArgs({"--continue", "pages/page2.pgm"}), std::vector<std::string>{"undo", "-p", "scans"}}) {
        SCOPED_TRACE(args.front());
        ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 4);
        // The holder is this test, a process of the user's own, named by its
        // program (which a checker such as valgrind may stand in for).
        EXPECT_THAT(run.err, StartsWith("zibname: another run is using scans ("));
        EXPECT_THAT(run.err, EndsWith(", process " + std::to_string(getpid()) +
                                      "); nothing was done: run again once it has ended\n"));
    }
    close(lock);
    EXPECT_EQ(f_.Read("pages/page2.pgm"), "page 2");
    EXPECT_EQ(f_.Read("scans/0001/SCAN0001.pgm"), "page 1");
    EXPECT_EQ(f_.Read(f_.Journal("scans")), journal);
    EXPECT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
}

// Two runs into one target at the same moment, 20 times over: each is
// either refused whole or stores all its pages, and each run's undo puts
// back exactly its own files.
TEST_F(JournalTest, ConcurrentRunsKeepTheirOwnFiles) {
    int refused = 0;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        Folder f;
        f.Pages("a", 20, "a");
        f.Pages("b", 20, "b");
        const auto initial = f.Files();
        struct Run {
            std::string tag, cwd;
            std::vector<std::string> args;
            ToolRun result;
        } runs[2] = {{"a", f.Path(".a"), {}, {}}, {"b", f.Path(".b"), {}, {}}};
        int pids[2];
        for (int i = 0; i < 2; ++i) {
            Run &r = runs[i];
            fs::create_directories(r.cwd);
            r.args = StoreArgs({"--continue", "--journal", f.Path("." + r.tag + ".j"), f.Path(r.tag)},
                               f.Path("scans"));
            if (r.tag == "b") r.args.push_back("--copy");
        }
        // Started together, or the second a little later, so that some runs
        // overlap and some follow each other.
        for (int i = 0; i < 2; ++i) {
            if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(trial % 4 * 15));
            pids[i] = StartTool({runs[i].args, runs[i].cwd, {}, ""});
        }
        for (int i = 0; i < 2; ++i)
            runs[i].result = WaitTool(pids[i], runs[i].cwd);

        // Undo the runs one after the other, in either order.
        for (int k = 0; k < 2; ++k) {
            const Run &r = runs[(trial + k) % 2];
            SCOPED_TRACE(r.tag);
            if (r.result.status != 0) {
                ++refused;
                EXPECT_EQ(r.result.status, 4);
                EXPECT_THAT(r.result.err, HasSubstr("another run is using"));
                for (int i = 1; i <= 20; ++i)
                    EXPECT_EQ(f.Read(r.tag + "/" + r.tag + std::to_string(i) + ".pgm"),
                              r.tag + " " + std::to_string(i));
                continue;
            }
            // What the other run stored stays as it is.
            auto others = [&] {
                std::map<std::string, std::string> files;
                for (const auto &[name, text] : f.Files())
                    if (text.rfind(r.tag + " ", 0) != 0) files[name] = text;
                return files;
            };
            const auto kept = others();
            ToolRun undo = RunTool({{"undo", "--journal", f.Path("." + r.tag + ".j")}, r.cwd, {}, ""});
            EXPECT_EQ(undo.status, 0) << undo.err;
            EXPECT_THAT(undo.out, HasSubstr("undone: 20 files"));
            EXPECT_EQ(others(), kept);
            for (int i = 1; i <= 20; ++i)
                EXPECT_EQ(f.Read(r.tag + "/" + r.tag + std::to_string(i) + ".pgm"),
                          r.tag + " " + std::to_string(i));
        }
        fs::remove_all(f.Path(".a"));
        fs::remove_all(f.Path(".b"));
        EXPECT_EQ(f.Files(), initial);
    }
    std::printf("refused runs: %d of 40\n", refused);
}

// watch takes what is in the inbox in natural order, the files it was
// asked for and no hidden one, carries the target's numbering on, and its
// run is undone like a store run.
TEST_F(JournalTest, WatchOnceTakesTheInboxAndUndoPutsItBack) {
    for (const char *name : {"scan_10.pdf", "scan_2.pdf", "scan_1.pdf", "notes.txt", ".partial.pdf"})
        f_.Write(std::string("inbox/") + name, name);
    f_.Write("scans/SCAN0001.pdf", "earlier page");
    f_.Write("scans/SCAN0002.pdf", "earlier page");
    ToolRun run = Tool({"watch", "inbox", "-s", "$$$$####;", "-r", "SCAN", "-p", "scans", "--suffix", ".pdf",
                        "--include", "*.pdf", "--settle", "0.2", "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f_.Read("scans/SCAN0003.pdf"), "scan_1.pdf");
    EXPECT_EQ(f_.Read("scans/SCAN0004.pdf"), "scan_2.pdf");
    EXPECT_EQ(f_.Read("scans/SCAN0005.pdf"), "scan_10.pdf");
    EXPECT_THAT(run.out, HasSubstr(" inbox/scan_10.pdf -> scans/SCAN0005.pdf\n"));
    EXPECT_TRUE(f_.Has("inbox/notes.txt"));
    EXPECT_TRUE(f_.Has("inbox/.partial.pdf"));

    run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("undone: 3 files"));
    EXPECT_EQ(f_.Read("inbox/scan_10.pdf"), "scan_10.pdf");
    EXPECT_EQ(f_.Read("scans/SCAN0001.pdf"), "earlier page");
}

// A file written in chunks, closed and opened again in the middle, is taken
// whole and only once its last write has settled; a second watch of the
// target stops at once; SIGTERM ends a watch with 0, SIGINT with 5.
TEST_F(JournalTest, WatchWaitsForTheLastWriteAndStopsOnSignals) {
    fs::create_directories(f_.Path("inbox"));
    std::vector<std::string> args{"watch",          f_.Path("inbox"), "-s", "$$$$####.pgm;", "-r", "S", "-p",
                                  f_.Path("scans"), "--settle",       "0.4"};
    int round = 0;
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::create_directories(f_.Path(".w"));
        int pid = StartTool({args, f_.dir(), {}, ""});
        ++round;
        ASSERT_TRUE(WaitFor([&] { return Runs("scans") == round; }));
        const std::string page = f_.Path("inbox/page.pgm"), stored = f_.Path("scans/S0001.pgm");
        if (signal == SIGTERM) {
            int writer = fork();
            if (writer == 0) {
                for (int chunk = 0; chunk < 3; ++chunk) {
                    std::ofstream(page, std::ios::app) << std::string(1000, char('a' + chunk));
                    usleep(200000); // closed, then opened again: shorter than --settle
                }
                _exit(0);
            }
            int status = 0;
            waitpid(writer, &status, 0);
            EXPECT_FALSE(f_.Has("scans/S0001.pgm")) << "taken before it settled";
            ASSERT_TRUE(WaitFor([&] { return f_.Has("scans/S0001.pgm"); }));
            EXPECT_EQ(f_.Read("scans/S0001.pgm"),
                      std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
            ToolRun second = RunTool({args, f_.Path(".w"), {}, ""});
            EXPECT_EQ(second.status, 4);
            EXPECT_THAT(second.err, HasSubstr("another run is using " + f_.Path("scans") +
                                              " (zibname_tool_testing watch, process "));
        }
        (void)stored;
        kill(pid, signal);
        ToolRun run = WaitTool(pid, f_.dir());
        EXPECT_EQ(run.status, signal == SIGTERM ? 0 : 5) << run.err;
    }
}

// The watcher killed at random moments while pages arrive, then started
// again, 20 times: no page lost, none stored twice, the numbering without a
// gap, and undo, run after run, puts every page back in the inbox.
TEST_F(JournalTest, KilledWatchLosesAndDoublesNothing) {
    fs::create_directories(f_.Path("inbox"));
    const std::vector<std::string> args{"watch", "inbox", "-s",    "$$$$####.pgm;", "-r",
                                        "S",     "-p",    "scans", "--settle",      "0.05"};
    std::srand(1224);
    int pages = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int pid = StartTool({args, f_.dir(), {}, ""});
        for (int i = 0; i < 4; ++i) {
            ++pages;
            f_.Write("inbox/p" + std::to_string(pages) + ".pgm", "page " + std::to_string(pages));
            usleep(static_cast<useconds_t>(std::rand() % 30000));
        }
        usleep(static_cast<useconds_t>(std::rand() % 80000));
        kill(pid, SIGKILL);
        WaitTool(pid, f_.dir());
    }
    ToolRun run = Tool(
        {"watch", "inbox", "-p", "scans", "-s", "$$$$####.pgm;", "-r", "S", "--settle", "0.05", "--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> files = f_.Files();
    std::set<std::string> contents;
    int number = 0;
    for (const auto &[name, text] : files) {
        ASSERT_EQ(name, "scans/S" + std::string(4 - std::to_string(number + 1).size(), '0') +
                            std::to_string(number + 1) + ".pgm");
        ++number;
        contents.insert(text);
    }
    EXPECT_EQ(number, pages);
    EXPECT_EQ(contents.size(), static_cast<size_t>(pages));

    for (int runs = 0; runs < 100 && (run = Tool({"undo", "-p", "scans"})).status == 0; ++runs) {
    }
    EXPECT_THAT(run.err, HasSubstr("no store run")) << run.out;
    files = f_.Files();
    EXPECT_EQ(files.size(), static_cast<size_t>(pages));
    for (int i = 1; i <= pages; ++i)
        EXPECT_EQ(files["inbox/p" + std::to_string(i) + ".pgm"], "page " + std::to_string(i));
}

// A watch of inbox into scans, run until stopped, with a short settle
// unless more says otherwise.
int StartWatch(const Folder &f, const std::string &inbox,
               std::vector<std::string> more = {"--settle", "0.1"}) {
    std::vector<std::string> args{"watch", inbox, "-s", "$$$$####.dat;", "-r", "S", "-p", f.Path("scans")};
    args.insert(args.end(), more.begin(), more.end());
    return StartTool({args, f.dir(), {}, ""});
}

// Waits up to a minute for count files in folder.
bool WaitForFiles(const std::string &folder, size_t count) {
    for (int i = 0; i < 6000; ++i) {
        std::error_code error;
        size_t files = 0;
        for (const auto &entry : fs::directory_iterator(folder, error))
            files += entry.path().filename().string()[0] != '.';
        if (files >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

uint64_t Checksum(std::string_view text) {
    uint64_t hash = 1469598103934665603u; // FNV-1a
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211u;
    return hash;
}

// The content writer w gives its file i: a few kilobytes, unlike every other.
std::string Content(int w, int i) {
    std::string text = "writer " + std::to_string(w) + " file " + std::to_string(i) + "\n";
    uint32_t state = static_cast<uint32_t>(w * 100003 + i + 1);
    size_t size = 1000 + (state * 2654435761u) % 8000;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        text.push_back(static_cast<char>(state >> 24));
    }
    return text;
}

// Four writer processes drop 1,000 files in all, each written in pieces:
// every file is stored once, whole, under numbers without a gap.
TEST_F(JournalTest, WatchStoresFourWritersFilesEachOnce) {
    constexpr int kWriters = 4, kEach = 250;
    fs::create_directories(f_.Path("inbox"));
    int watcher = StartWatch(f_, "inbox");
    ASSERT_TRUE(WaitFor([&] { return !f_.Journal("scans").empty(); }));
    std::vector<int> writers;
    for (int w = 0; w < kWriters; ++w) {
        int pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i) {
                std::string text = Content(w, i);
                std::string path = f_.Path("inbox/w" + std::to_string(w) + "_" + std::to_string(i) + ".dat");
                int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd < 0) _exit(1);
                for (size_t at = 0; at < text.size(); at += 1024)
                    if (write(fd, text.data() + at, std::min<size_t>(1024, text.size() - at)) < 0) _exit(1);
                close(fd);
            }
            _exit(0);
        }
        writers.push_back(pid);
    }
    for (int pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(WaitForFiles(f_.Path("scans"), kWriters * kEach));
    kill(watcher, SIGTERM);
    ToolRun run = WaitTool(watcher, f_.dir());
    EXPECT_EQ(run.status, 0) << run.err;

    std::map<uint64_t, int> expected;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i)
            ++expected[Checksum(Content(w, i))];
    std::map<uint64_t, int> stored;
    for (int n = 1; n <= kWriters * kEach; ++n) {
        std::string number = std::to_string(n);
        std::string name = "scans/S" + std::string(4 - number.size(), '0') + number + ".dat";
        ASSERT_TRUE(f_.Has(name)) << name;
        ++stored[Checksum(f_.Read(name))];
    }
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(f_.Files().size(), static_cast<size_t>(kWriters * kEach))
        << "left in the inbox or stored twice";
}

// An inbox on another file system than the target: a file copied in by mv
// from a third folder and one renamed in are both stored whole, moved across
// with nothing left behind.
TEST_F(JournalTest, WatchTakesFilesMovedInAcrossFileSystems) {
    Folder other("/dev/shm");
    struct stat here, there;
    if (other.dir().empty() || stat(f_.dir().c_str(), &here) != 0 || stat(other.dir().c_str(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    fs::create_directories(other.Path("inbox"));
    const std::string big = Content(0, 0) + std::string(4 << 20, 'x') + Content(1, 1);
    f_.Write("elsewhere/big.dat", big);
    other.Write("beside/renamed.dat", "renamed");
    int watcher = StartWatch(f_, other.Path("inbox"));
    ASSERT_TRUE(WaitFor([&] { return !f_.Journal("scans").empty(); }));
    ASSERT_EQ(std::system(("mv " + f_.Path("elsewhere/big.dat") + " " + other.Path("inbox/")).c_str()), 0);
    ASSERT_TRUE(WaitForFiles(f_.Path("scans"), 1));
    ASSERT_EQ(rename(other.Path("beside/renamed.dat").c_str(), other.Path("inbox/renamed.dat").c_str()), 0);
    ASSERT_TRUE(WaitForFiles(f_.Path("scans"), 2));
    kill(watcher, SIGTERM);
    ToolRun run = WaitTool(watcher, f_.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Checksum(f_.Read("scans/S0001.dat")), Checksum(big));
    EXPECT_EQ(f_.Read("scans/S0002.dat"), "renamed");
    EXPECT_TRUE(fs::is_empty(other.Path("inbox")));
}

// A file deleted before it settles takes no number and the watch goes on;
// a file --include does not choose stays where it is.
TEST_F(JournalTest, WatchSkipsDeletedAndUnchosenFiles) {
    fs::create_directories(f_.Path("inbox"));
    int watcher = StartWatch(f_, "inbox", {"--include", "*.dat", "--settle", "0.5"});
    ASSERT_TRUE(WaitFor([&] { return !f_.Journal("scans").empty(); }));
    f_.Write("inbox/gone.dat", "gone");
    f_.Write("inbox/notes.txt", "notes");
    usleep(100000);
    fs::remove(f_.Path("inbox/gone.dat"));
    f_.Write("inbox/kept.dat", "kept");
    ASSERT_TRUE(WaitForFiles(f_.Path("scans"), 1));
    usleep(700000); // past the settle of everything in the inbox
    kill(watcher, SIGTERM);
    ToolRun run = WaitTool(watcher, f_.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f_.Files(), (std::map<std::string, std::string>{{"inbox/notes.txt", "notes"},
                                                              {"scans/S0001.dat", "kept"}}));
    EXPECT_THAT(run.out, HasSubstr("stored 1 file from inbox"));
}

// A file written long before the watch starts has settled already: it is
// taken at once, not after the settle time.
TEST_F(JournalTest, WatchTakesAnOldFileAtOnce) {
    f_.Write("inbox/old.dat", "old");
    fs::last_write_time(f_.Path("inbox/old.dat"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    int watcher = StartWatch(f_, "inbox", {"--settle", "600"});
    EXPECT_TRUE(WaitForFiles(f_.Path("scans"), 1)) << "waited for the settle time";
    kill(watcher, SIGTERM);
    ToolRun run = WaitTool(watcher, f_.dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f_.Read("scans/S0001.dat"), "old");
}

} // namespace
} // namespace zibname::test
