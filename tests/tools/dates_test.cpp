// Date, time and host values in names, on the clock the tests' build of the
// tool can be given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/concat.h"
#include "tests/support/json_lines.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr long long kLateEvening = 1799020710; // 2027-01-03 23:58:30 UTC
constexpr long long kNextNoon = 1799064000;    // 2027-01-04 12:00:00 UTC

Env ClockAt(long long epoch, int step = 0) {
    std::string clock = step ? Concat(epoch, "+", step) : std::to_string(epoch);
    return {{"TZ", "UTC"}, {"ZIBNAME_TOOL_CLOCK", clock}};
}

std::string ShortHost() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string host = name;
    return host.substr(0, host.find('.'));
}

class DatesTest : public ::testing::Test, protected Folder {
protected:
    ToolRun Tool(std::vector<std::string> args, Env env) {
        return RunTool({std::move(args), dir(), env, ""});
    }
    void Touch(const std::string &name, long long epoch) {
        timespec times[2] = {{static_cast<time_t>(epoch), 0}, {static_cast<time_t>(epoch), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
    }
};

TEST_F(DatesTest, ValuesFillTheSchemaAndTheDirectory) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases{
        {{"-s", "%s_%s_%s,@(date),@(time),@(host)"}, "./2027-01-03_235830_" + ShortHost()},
        {{"-s", "%s%s%s-%s%s,@(year),@(month),@(day),@(hour),@(minute)"}, "./20270103-2358"},
        // A value given on the command line wins over the tool's own.
        {{"-s", "%s-%04d,@(date),p", "--var", "date=old"}, "./old-0001"},
        {{"-s", "$$##", "-r", "S", "-p", "scans/@(date)/@(host)"},
         "scans/2027-01-03/" + ShortHost() + "/S01"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"--json", "names"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("1");
        ToolRun run = Tool(args, ClockAt(kLateEvening));
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_EQ(JsonLines(run.out).at(0)["file"], c.file);
    }
}

TEST_F(DatesTest, AValueThatBreaksTheNamesIsRefusedByName) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"-s", "%s-%04d,@(host),p", "--var", "host=a:b"},
         1,
         "the value @(host), \"a:b\", would make the names invalid"},
        {{"-s", "$$##", "-r", "S", "-p", "scans/@(day)", "--var", "day=../up"},
         1,
         "the value @(day), \"../up\", cannot be part of a folder's name"},
        {{"-s", "$$##", "-r", "S", "-p", "scans/@(shift)"},
         2,
         "the directory uses the value @(shift) but none is given"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"names"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("1");
        ToolRun run = Tool(args, ClockAt(kLateEvening));
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

// store names every page at the time of the run, or of its own file; a
// folder a day carries on its series, and a new day's starts at sheet 1.
TEST_F(DatesTest, StoreTakesTheRunsOrEachFilesDate) {
    const std::vector<std::string> store{"store",         "-s",       "$$$$####;", "-r",        "SCAN", "-p",
                                         "scans/@(date)", "--suffix", ".pgm",      "--continue"};
    auto storeAt = [&](std::vector<std::string> more, long long epoch) {
        std::vector<std::string> args = store;
        args.insert(args.end(), more.begin(), more.end());
        ToolRun run = Tool(args, ClockAt(epoch));
        EXPECT_EQ(run.status, 0) << run.err;
    };
    Pages("a", 2);
    storeAt({"a"}, kLateEvening);
    Pages("b", 1);
    storeAt({"b"}, kLateEvening + 60);
    Pages("c", 1);
    storeAt({"c"}, kNextNoon);
    EXPECT_EQ(Read("scans/2027-01-03/SCAN0001.pgm"), "page 1");
    EXPECT_EQ(Read("scans/2027-01-03/SCAN0002.pgm"), "page 2");
    EXPECT_EQ(Read("scans/2027-01-03/SCAN0003.pgm"), "page 1");
    EXPECT_EQ(Read("scans/2027-01-04/SCAN0001.pgm"), "page 1");

    // Each page in the folder of its own file's day; the run goes on with
    // the series of the first page's.
    Pages("d", 2);
    Touch("d/page1.pgm", kLateEvening);
    Touch("d/page2.pgm", kNextNoon + 86400);
    storeAt({"--date-from", "mtime", "d"}, kNextNoon);
    EXPECT_EQ(Read("scans/2027-01-03/SCAN0004.pgm"), "page 1");
    EXPECT_EQ(Read("scans/2027-01-05/SCAN0005.pgm"), "page 2");
}

// A watch that runs past midnight puts the next day's files in a folder of
// their own, numbered from sheet 1, and undo takes it all back.
TEST_F(DatesTest, WatchCrossesMidnightIntoANewDaysFolder) {
    Pages("inbox", 4);
    // One reading as the watch starts, one for each file: 23:59:00, 23:59:30,
    // then 00:00:00 and 00:00:30.
    ToolRun run = Tool({"watch", "--once", "--settle", "0", "inbox", "-s", "$$$$####", "-r", "SCAN", "-p",
                        "scans/@(date)", "--suffix", ".pgm"},
                       ClockAt(kLateEvening, 30));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"scans/2027-01-03/SCAN0001.pgm", "page 1"},
                                                           {"scans/2027-01-03/SCAN0003.pgm", "page 2"},
                                                           {"scans/2027-01-04/SCAN0001.pgm", "page 3"},
                                                           {"scans/2027-01-04/SCAN0003.pgm", "page 4"}}));
    run = Tool({"undo", "--journal", "scans/.zibname-journal"}, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"inbox/page1.pgm", "page 1"},
                                                           {"inbox/page2.pgm", "page 2"},
                                                           {"inbox/page3.pgm", "page 3"},
                                                           {"inbox/page4.pgm", "page 4"}}));
    EXPECT_FALSE(Has("scans/2027-01-04"));
}

} // namespace
} // namespace zibname::test
