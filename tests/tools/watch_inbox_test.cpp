// What watch takes from its inbox: files of the names' type, others only
// when --include names them, folders' files only with --recursive; what it
// leaves is reported once.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/concat.h"
#include "tests/tools/cli_case.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using Json = nlohmann::json;
using WatchInbox = CliCase;

size_t Count(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

const std::vector<std::string> kPdf{"-s", "$$$$####.pdf;", "-r", "SCAN", "-p", "scans"};

std::vector<std::string> WatchArgs(std::vector<std::string> more) {
    std::vector<std::string> args{"watch", "inbox", "--once", "--settle", "0"};
    args.insert(args.end(), kPdf.begin(), kPdf.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(WatchInbox, AFileOfAnotherTypeOrAFolderIsLeftWithAReport) {
    Write("inbox/a.pdf", "a");
    Write("inbox/b.PDF", "b");
    Write("inbox/x.tmp", "stray");
    Write("inbox/README", "notes");
    Write("inbox/sub/c.pdf", "c");
    ToolRun run = Tool(WatchArgs({}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("scans/SCAN0001.pdf"), "a");
    EXPECT_EQ(Read("scans/SCAN0002.pdf"), "b");
    EXPECT_FALSE(Has("scans/SCAN0003.pdf"));
    EXPECT_EQ(Read("inbox/x.tmp"), "stray");
    EXPECT_EQ(Read("inbox/sub/c.pdf"), "c");
    EXPECT_EQ(run.err,
              "zibname: watch: left inbox/sub where it is: watch takes the files of the inbox itself; "
              "--recursive takes those of its folders\n"
              "zibname: watch: left inbox/README where it is: its type (no extension) is not the "
              "names' .pdf; --include 'README' takes it\n"
              "zibname: watch: left inbox/x.tmp where it is: its type (.tmp) is not the names' .pdf; "
              "--include '*.tmp' takes it\n");

    // Named by --include, a file of any type is taken, under the names' type.
    run = Tool(WatchArgs({"--include", "*.tmp"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("scans/SCAN0003.pdf"), "stray");
    EXPECT_EQ(run.err,
              "zibname: watch: left inbox/sub where it is: watch takes the files of the inbox itself; "
              "--recursive takes those of its folders\n");
}

// A file written again and again, and a folder made while watching: one
// report each, however many events they cause.
TEST_F(WatchInbox, WhatArrivesWhileWatchingIsReportedOnce) {
    Write("inbox/.keep", "");
    std::vector<std::string> args{"watch", "inbox", "--settle", "0"};
    args.insert(args.end(), kPdf.begin(), kPdf.end());
    int pid = StartTool({args, dir(), {}, ""});
    auto waitFor = [&](const std::function<bool()> &done) {
        for (int i = 0; i < 6000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    // The target's lock is taken before the inbox is read: what comes after
    // is seen either by the reading or by the watch.
    ASSERT_TRUE(waitFor([&] { return Has("scans/.zibname-lock"); }));
    for (int i = 0; i < 5; ++i)
        Write("inbox/x.tmp", "stray " + std::to_string(i));
    std::filesystem::create_directories(Path("inbox/late"));
    Write("inbox/late/d.pdf", "d");
    Write("inbox/page.pdf", "page");
    // Events come in order: once page.pdf is stored, the others were seen.
    ASSERT_TRUE(waitFor([&] { return Has("scans/SCAN0001.pdf"); }));
    kill(pid, SIGTERM);
    ToolRun run = WaitTool(pid, dir());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, "left inbox/x.tmp where it is"), 1u) << run.err;
    EXPECT_EQ(Count(run.err, "left inbox/late where it is"), 1u) << run.err;
    EXPECT_EQ(Read("inbox/late/d.pdf"), "d");
    EXPECT_FALSE(Has("scans/SCAN0002.pdf"));
}

// --recursive takes the folders' files in the natural order of their paths
// (box2 before box10), and undo puts them back where they were.
TEST_F(WatchInbox, RecursiveTakesTheFoldersFilesInNaturalOrder) {
    Write("inbox/p1.pdf", "p1");
    Write("inbox/box2/p10.pdf", "box2 p10");
    Write("inbox/box2/p9.pdf", "box2 p9");
    Write("inbox/box2/deep/p1.pdf", "deep p1");
    Write("inbox/box10/p1.pdf", "box10 p1");
    ToolRun run = Tool(WatchArgs({"--recursive"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const char *order[] = {"deep p1", "box2 p9", "box2 p10", "box10 p1", "p1"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(Read("scans/SCAN000" + std::to_string(i + 1) + ".pdf"), order[i]);
    }
    run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("inbox/box2/deep/p1.pdf"), "deep p1");
    EXPECT_EQ(Read("inbox/box10/p1.pdf"), "box10 p1");
    EXPECT_FALSE(Has("scans/SCAN0001.pdf"));
}

// A name that is taken stops the watch at the file it would be the name of:
// the files before it are stored, it and those after it stay, and undo puts
// the stored ones back. A few files have their names looked up one by one,
// many are checked against one listing of the target.
TEST_F(WatchInbox, ATakenNameStopsTheWatchAtItsFile) {
    for (int files : {3, 40}) {
        SCOPED_TRACE(Concat(files, " files"));
        const int taken = files - 1;
        auto page = [](int i) { return Concat("inbox/p", i, ".pdf"); };
        auto name = [](int i) {
            std::string number = std::to_string(i);
            return Concat("scans/SCAN", std::string(4 - number.size(), '0'), number, ".pdf");
        };
        for (int i = 1; i <= files; ++i)
            Write(page(i), Concat("page ", i));
        // A folder under the name: the numbering does not carry on after it.
        std::filesystem::create_directories(Path(name(taken)));
        ToolRun run = Tool(WatchArgs({"-q"}));
        EXPECT_EQ(run.status, 4);
        EXPECT_EQ(run.err, Concat("zibname: watch: name taken: ", name(taken),
                                  " exists; it would be the name of ", page(taken), "\n"));
        for (int i = 1; i < taken; ++i)
            EXPECT_EQ(Read(name(i)), Concat("page ", i));
        EXPECT_EQ(Read(page(taken)), Concat("page ", taken));
        EXPECT_EQ(Read(page(files)), Concat("page ", files));
        EXPECT_FALSE(Has(name(files)));

        run = Tool({"undo", "-p", "scans"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr(Concat("undone: ", taken - 1, " files")));
        for (int i = 1; i <= files; ++i)
            EXPECT_EQ(Read(page(i)), Concat("page ", i));
        EXPECT_FALSE(Has(name(1)));
        std::filesystem::remove_all(Path("scans"));
    }
}

// Each stored file's line carries the date and the time with its offset.
TEST_F(WatchInbox, LinesCarryTheDateTimeWithTheOffset) {
    const std::string iso =
        "20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9][+-][0-9][0-9]:[0-9][0-9]";
    Write("inbox/a.pdf", "a");
    ToolRun run = Tool(WatchArgs({}), {{"TZ", "Asia/Kolkata"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(" inbox/a.pdf -> scans/SCAN0001.pdf\n"));
    EXPECT_THAT(run.out.substr(0, run.out.find(' ')), MatchesRegex(iso));
    Write("inbox/b.pdf", "b");
    std::vector<std::string> args = WatchArgs({});
    args.insert(args.begin(), "--json");
    run = Tool(args, {{"TZ", "UTC0"}});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string time = Json::parse(run.out.substr(0, run.out.find('\n')))["time"];
    EXPECT_THAT(time, MatchesRegex(iso));
    EXPECT_THAT(time, ::testing::EndsWith("+00:00"));
}

} // namespace
} // namespace zibname::test
