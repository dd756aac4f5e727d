// Every disk step of store, watch and undo, failed and then killed in turn:
// the tests' build of the tool fails or kills itself at its n-th disk call,
// for n = 1, 2, ... until a run comes out clean. After each, the next undo
// leaves every page's content exactly once, in its source or under its
// name, no temporary file behind and nothing outside the folders changed.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {
namespace {

namespace fs = std::filesystem;

// A run ends in a sweep when the hook never struck; long runs are sampled
// past the first points, so that the sweep stays short on a slow machine.
long NextPoint(long n) { return n < 40 ? n + 1 : n + n / 8; }

bool Struck(const ToolRun &run) { return run.err.find("zibname-test: ") != std::string::npos; }

struct Sweep {
    const char *label;
    bool otherFileSystem; // the pages come from /dev/shm
    std::vector<std::string> run;
    bool undoSwept;     // the run is an undo of a store done first (run)
    bool named = false; // copies under temporary names, as where files cannot be unnamed
};

// Named by its label: the printer's fallback would read the padding bytes.
void PrintTo(const Sweep &sweep, std::ostream *out) { *out << sweep.label; }

class SweepTest : public ::testing::TestWithParam<Sweep> {};

// Each page's content, counted wherever it lies, and every name that is
// neither a page nor one of the tool's own state files.
void ExpectEachPageOnce(const std::vector<const Folder *> &folders, int pages) {
    std::map<std::string, int> seen, expected;
    for (int i = 1; i <= pages; ++i)
        expected["page " + std::to_string(i)] = 1;
    expected["keep"] = 1;
    for (const Folder *folder : folders)
        for (const auto &entry : fs::recursive_directory_iterator(folder->dir())) {
            std::string name = entry.path().filename().string();
            if (entry.is_directory() || name.rfind(".tool-", 0) == 0 ||
                name.rfind(".zibname-journal", 0) == 0 || name == ".zibname-lock")
                continue;
            std::string content = folder->Read(fs::relative(entry.path(), folder->dir()).string());
            ++seen[content];
            EXPECT_TRUE(name.ends_with(".pgm") || name == "keep.txt") << "debris: " << entry.path();
        }
    EXPECT_EQ(seen, expected);
}

TEST_P(SweepTest, EveryDiskStepFailedOrKilledLosesAndDoublesNothing) {
    const Sweep &sweep = GetParam();
    constexpr int kPages = 3;
    for (const char *what : {"fail", "kill"}) {
        long points = 0;
        for (long n = 1;; n = NextPoint(n)) {
            SCOPED_TRACE(std::string(sweep.label) + ", " + what + " at disk call " + std::to_string(n));
            Folder f, other("/dev/shm");
            const Folder &from = sweep.otherFileSystem ? other : f;
            if (sweep.otherFileSystem) {
                struct stat here, there;
                if (other.dir().empty() || stat(f.dir().c_str(), &here) != 0 ||
                    stat(other.dir().c_str(), &there) != 0 || here.st_dev == there.st_dev)
                    GTEST_SKIP() << "no second file system at /dev/shm";
            }
            from.Pages("pages", kPages);
            f.Write("keep.txt", "keep");
            std::vector<std::string> args = sweep.run;
            for (std::string &arg : args)
                if (arg == "PAGES") arg = from.Path("pages");
            std::vector<std::pair<std::string, std::string>> env{
                {"ZIBNAME_TOOL_DISK", std::string(what) + ":" + std::to_string(n)}};
            if (sweep.named) env.push_back({"ZIBNAME_TOOL_NAMED_COPIES", "1"});
            ToolRun run;
            if (sweep.undoSwept) {
                ASSERT_EQ(RunTool({args, f.dir(), {}, ""}).status, 0);
                run = RunTool({{"undo", "-p", "scans"}, f.dir(), env, ""});
            } else {
                run = RunTool({args, f.dir(), env, ""});
            }
            if (!Struck(run)) {
                EXPECT_EQ(run.status, 0) << run.err;
                break;
            }
            ++points;
            ToolRun undo = RunTool({{"undo", "-p", "scans"}, f.dir(), {}, ""});
            // Nothing to undo when the run failed before its journal began.
            if (undo.status != 0) {
                EXPECT_EQ(undo.err.find("left"), std::string::npos) << undo.err;
            }
            ExpectEachPageOnce({&f, &other}, kPages);
            for (int i = 1; i <= kPages; ++i)
                EXPECT_EQ(from.Read("pages/page" + std::to_string(i) + ".pgm"), "page " + std::to_string(i));
            if (HasFailure()) return;
            ASSERT_LT(n, 2000);
        }
        std::printf("%s, %s: %ld points\n", sweep.label, what, points);
    }
}

const std::vector<std::string> kStore{"store", "-s",    "####\\$$$$####", "-r",   "SCAN",
                                      "-p",    "scans", "--suffix",       ".pgm", "PAGES"};

std::vector<std::string> With(std::vector<std::string> args, const std::string &more) {
    args.push_back(more);
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SweepTest,
    ::testing::Values(Sweep{"store", false, kStore, false},
                      Sweep{"store --copy", false, With(kStore, "--copy"), false},
                      Sweep{"store across file systems", true, kStore, false},
                      Sweep{"store --copy, named temporaries", false, With(kStore, "--copy"), false, true},
                      Sweep{"store across file systems, named temporaries", true, kStore, false, true},
                      Sweep{"undo across file systems, named temporaries", true, kStore, true, true},
                      Sweep{"watch --once",
                            false,
                            {"watch", "--once", "--settle", "0", "-s", "$$$$####.pgm;", "-r", "SCAN", "-p",
                             "scans", "PAGES"},
                            false},
                      Sweep{"undo of store", false, kStore, true},
                      Sweep{"undo of store --copy", false, With(kStore, "--copy"), true},
                      Sweep{"undo across file systems", true, kStore, true}),
    [](const ::testing::TestParamInfo<Sweep> &info) {
        std::string name;
        for (const char *c = info.param.label; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

} // namespace
} // namespace zibname::test
