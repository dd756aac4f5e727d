// The zibname tool as its users meet it: a subprocess working on real
// temporary folders.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/concat.h"
#include "tests/support/json_lines.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"
#include "tools/base/errors.h"
#include <zibname/zibname.h>

namespace zibname::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;

constexpr const char *kDuplex = "####\\$$$$####"; // batch folder, root, number 2p-1 / 2p

class ToolTest : public ::testing::Test, protected Folder {
protected:
    void SetUp() override { ASSERT_FALSE(dir().empty()); }

    ToolRun Tool(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
                 std::string input = "") {
        return RunTool({std::move(args), dir(), std::move(env), std::move(input)});
    }
    // Every regular file below the folder, but the tool's own dotfiles.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(dir()))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.insert(fs::relative(entry.path(), dir()).string());
        return files;
    }
    std::vector<std::string> StoreArgs(std::vector<std::string> more) {
        std::vector<std::string> args{"store", "-s",    kDuplex,    "-r",  "SCAN",
                                      "-p",    "scans", "--suffix", ".pgm"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// The README's demo: a duplex store, a second run that carries on the
// numbering, and a plan that finds the collision of a too-narrow field.
TEST_F(ToolTest, DemoStoresContinuesAndPlans) {
    Pages("first", 10);
    ToolRun run = Tool(StoreArgs({"first"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // Natural order: page10 is the last page, the back of sheet 5.
    EXPECT_EQ(Read("scans/0001/SCAN0002.pgm"), "page 2");
    EXPECT_EQ(Read("scans/0001/SCAN0010.pgm"), "page 10");
    EXPECT_FALSE(Has("first/page1.pgm"));

    Pages("second", 3);
    run = Tool(StoreArgs({"--continue", "second"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("scans/0001/SCAN0011.pgm"), "page 1");
    EXPECT_EQ(Read("scans/0001/SCAN0013.pgm"), "page 3");

    // An odd count left sheet 7 without its back: the next run starts there.
    Pages("third", 1);
    run = Tool(StoreArgs({"--continue", "--json", "third"}));
    ASSERT_EQ(run.status, 0) << run.err;
    Json page = JsonLines(run.out).at(0);
    EXPECT_EQ(page["file"], "scans/0001/SCAN0014.pgm");
    EXPECT_EQ(page["sheet"], 7);
    EXPECT_EQ(page["side"], "back");

    run = Tool({"--json", "plan", "-s", "$$$$##", "-r", "SCAN2026", "--short-names", "--sheets", "1:1100"});
    EXPECT_EQ(run.status, 1) << run.err;
    Json plan = JsonLines(run.out).at(0);
    EXPECT_EQ(plan["sides"], 2200);
    EXPECT_GT(plan["collisions"]["count"], 0);
    EXPECT_EQ(plan["collisions"]["name"], "./SCAN2001");
    EXPECT_EQ(plan["collisions"]["sides"][0]["sheet"], 1);
    EXPECT_EQ(plan["collisions"]["sides"][1]["sheet"], 1001);
}

TEST_F(ToolTest, PlanReportsInvalidNamesAndDirectories) {
    ToolRun run = Tool({"--json", "plan", "-s", "$$$$####.###", "-r", "SCAN", "--short-names", "--sheets",
                        "1:600", "-p", "out", "--batches", "1:2"});
    EXPECT_EQ(run.status, 1) << run.err;
    Json plan = JsonLines(run.out).at(0);
    EXPECT_EQ(plan["sides"], 2400);
    // p*2-1 passes three digits in the extension at sheet 500, back side.
    EXPECT_EQ(plan["invalid"]["first"]["sheet"], 500);
    EXPECT_EQ(plan["invalid"]["first"]["side"], "back");
    EXPECT_EQ(plan["invalid"]["error"], tool::ErrorWords(ZIBNAME_EINVALIDNAME));
    EXPECT_EQ(plan["collisions"]["count"], 0);
    EXPECT_EQ(plan["directories"], Json::parse(R"([{"dir":"out","exists":false}])"));
    EXPECT_FALSE(Has("out"));

    run = Tool({"plan", "-s", "$$$$####", "-r", "SCAN", "--sheets", "1:1000"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("every name is valid and unique"));

    // Every side gets one name: fewer sides than are held back for the
    // collision check, all compared once the run ends.
    run = Tool({"--json", "plan", "-s", "$$$$", "-r", "SCAN", "--sheets", "1:3"});
    EXPECT_EQ(run.status, 1) << run.err;
    plan = JsonLines(run.out).at(0);
    EXPECT_EQ(plan["collisions"]["count"], 5);
    EXPECT_EQ(plan["collisions"]["sides"], Json::parse(R"([{"batch":1,"sheet":1,"side":"front"},
                                                         {"batch":1,"sheet":1,"side":"back"}])"));
}

// A listing longer than the rows held for alignment: every side once, in
// order, its columns where the header put them, across the hand-over.
TEST_F(ToolTest, LongNameListingsStayInOrderAndAligned) {
    ToolRun run = Tool({"names", "-s", "$$$$#", "-r", "S", "--sheets", "1:600"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 1201u);
    const size_t fileColumn = lines[0].find("FILE");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string side = std::to_string((i + 1) / 2) + (i % 2 == 1 ? " front" : " back");
        SCOPED_TRACE(lines[i]);
        ASSERT_EQ(lines[i].rfind(side + "  ", 0), 0u);
        ASSERT_EQ(lines[i].substr(fileColumn, lines[i].find(' ', fileColumn) - fileColumn),
                  "./S" + std::to_string(i));
    }
}

// Rows streamed past the held ones go out in blocks: when a later side
// cannot be named, every row before it is still printed, whole and in
// order, ahead of the error. Sheet 5000's back is the first name past 260
// characters under a 251-character directory.
TEST_F(ToolTest, ListingThatFailsLatePrintsEveryRowBeforeTheFailure) {
    const std::string folder(251, 'd');
    ToolRun run = Tool({"names", "-s", "$$$$####", "-r", "SCAN", "-p", folder, "--sheets", "4400:5001"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::StartsWith("zibname: cannot name batch 1 sheet 5000 back: "));
    ASSERT_FALSE(run.out.empty());
    ASSERT_EQ(run.out.back(), '\n');
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 1u + 2 * (5000 - 4400) + 1);
    EXPECT_THAT(lines.back(), testing::StartsWith("5000 front  " + folder + "/SCAN9999  "));
}

TEST_F(ToolTest, TakenNameStopsTheRunBeforeAnythingMoves) {
    Pages("pages", 4);
    Write("scans/0001/SCAN0003.pgm", "older");
    ToolRun run = Tool(StoreArgs({"pages"}));
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "zibname: store: name taken: scans/0001/SCAN0003.pgm exists; it would be the name of "
                       "pages/page3.pgm (to carry on after the names there, use --continue)\n");
    EXPECT_EQ(Read("scans/0001/SCAN0003.pgm"), "older");
    EXPECT_EQ(Files().size(), 5u);
    EXPECT_TRUE(Has("pages/page1.pgm"));
}

TEST_F(ToolTest, UndoPutsEveryFileBackAndRemovesNewFolders) {
    Pages("pages", 3);
    ASSERT_EQ(Tool(StoreArgs({"pages"})).status, 0);
    Pages("more", 2);
    ASSERT_EQ(Tool(StoreArgs({"--continue", "--copy", "more"})).status, 0);
    EXPECT_EQ(Files().size(), 7u);

    ToolRun run = Tool({"undo", "-p", "scans"}); // the copies
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("undone: 2 files"));
    EXPECT_EQ(Files().size(), 5u);

    run = Tool({"undo", "-p", "scans"}); // the moves
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::set<std::string>{"pages/page1.pgm", "pages/page2.pgm", "pages/page3.pgm",
                                              "more/page1.pgm", "more/page2.pgm"}));
    EXPECT_FALSE(Has("scans")); // created by the first run, with its journal

    run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "zibname: undo: no store run in the journal scans/.zibname-journal\n");
}

// A file operation fails in the middle, as on a full disk: the pages before
// it are stored, the others untouched, nothing is lost, and undo mends all.
TEST_F(ToolTest, FailedOperationLosesNothing) {
    for (std::string mode : {"--move", "--copy"}) {
        SCOPED_TRACE(mode);
        Pages("pages", 5);
        std::vector<std::string> args = StoreArgs({"pages/"});
        if (mode == "--copy") args.push_back("--copy");
        ToolRun run = Tool(args, {{"ZIBNAME_TOOL_FAIL_AT", "3"}});
        EXPECT_EQ(run.status, 4);
        // The operation, both its paths and the reason, no doubled slash.
        EXPECT_THAT(run.err,
                    HasSubstr("cannot " + mode.substr(2) +
                              " pages/page3.pgm to scans/0001/SCAN0003.pgm: No space left on device"));
        EXPECT_THAT(run.err, HasSubstr("2 of 5 pages stored"));
        EXPECT_EQ(Read("scans/0001/SCAN0002.pgm"), "page 2");
        EXPECT_FALSE(Has("scans/0001/SCAN0003.pgm"));
        EXPECT_FALSE(Has("scans/0001/SCAN0003")); // no temporary file left
        for (int i = 3; i <= 5; ++i)
            EXPECT_EQ(Read("pages/page" + std::to_string(i) + ".pgm"), "page " + std::to_string(i));
        EXPECT_EQ(Files().size(), mode == "--copy" ? 7u : 5u);

        ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
        EXPECT_EQ(Files().size(), 5u);
        fs::remove_all(Path("pages"));
        fs::remove_all(Path("scans"));
    }
}

// Ctrl-C in the middle of a copy: the copy in progress is dropped, the
// pages before it stay, and the tool says how far it got.
TEST_F(ToolTest, InterruptStopsCleanly) {
    Pages("pages", 3);
    int pid = StartTool({StoreArgs({"--copy", "pages"}), dir(), {{"ZIBNAME_TOOL_STALL_AT", "3"}}, ""});
    for (int i = 0; i < 500 && Read(".tool-err").find("waiting for SIGUSR1") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGINT);
    ToolRun run = WaitTool(pid, dir());
    EXPECT_EQ(run.status, 5);
    EXPECT_THAT(run.err, HasSubstr("interrupted; 2 of 3 pages stored"));
    EXPECT_EQ(Read("scans/0001/SCAN0002.pgm"), "page 2");
    EXPECT_FALSE(Has("scans/0001/SCAN0003.pgm"));
    EXPECT_FALSE(Has("scans/0001/SCAN0003"));
}

// "%", "$", "#", ",", blanks and non-ASCII bytes in the target folder and
// the root name are kept exactly.
TEST_F(ToolTest, PathsAndRootsAreLiteral) {
    const std::string folder = "out %d $$ ## ,x \xe9", root = "R%s $#,\xfc";
    Pages("pages", 2);
    ToolRun run = Tool({"store", "-s", "$$$$####.pgm", "-r", root, "-p", folder, "pages"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(folder + "/" + root + "0001.pgm"), "page 1");
    EXPECT_EQ(Read(folder + "/" + root + "0002.pgm"), "page 2");

    run = Tool({"names", "-s", "$$$$", "-p", "a\\b", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("holds a backslash"));
}

TEST_F(ToolTest, JsonOutputParsesBack) {
    Write("samples/img0010.tif", "");
    Write("samples/img0011.tif", "");
    Write("samples/img0012.tif", "");
    Pages("pages", 2);
    struct Row {
        std::vector<std::string> args;
        const char *key;
        Json value;
    } rows[] = {
        {{"names", "-s", "$$$$####.tif", "-r", "SCAN", "-p", "x", "1", "-1"}, "file", "x/SCAN0001.tif"},
        {{"translate", "$$$$####.###;"}, "NamePatternFront", "%s%04d"},
        {{"check", "--short-names", "SCAN0001.TIF"}, "valid", true},
        {{"infer", "samples"}, "next", "samples/img0013.tif"},
        {{"store", "--dry-run", "-s", "$$$$####.pgm", "-r", "S", "pages"}, "done", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.front());
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        ToolRun run = Tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Json> lines = JsonLines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front()[row.key], row.value) << run.out;
    }
    EXPECT_TRUE(Has("pages/page1.pgm")); // the dry run touched nothing
}

// A '%' in the folder of names on standard input is the folder's own: the
// schema, the prefix and the next name keep it once, as a folder listed does.
TEST_F(ToolTest, InferKeepsAPercentOfTheNamesFolderOnce) {
    Write("a%d/img1.tif", "");
    Write("a%d/img2.tif", "");
    for (std::string source : {"-", "a%d"}) {
        SCOPED_TRACE(source);
        ToolRun run = Tool({"--json", "infer", source}, {}, "a%d/img1.tif\na%d/img2.tif\n");
        ASSERT_EQ(run.status, 0) << run.err;
        Json json = JsonLines(run.out).at(0);
        EXPECT_EQ(json["next"], "a%d/img3.tif");
        EXPECT_EQ(json["prefix"], source == "-" ? "a%d/" : "a%d");
    }
}

TEST_F(ToolTest, SaveAndLoadKeepTheSetUp) {
    ToolRun run =
        Tool({"save", "job.ini", "--section", "scanner", "-s", "$$$$####.tif", "-r", "SCAN", "-p", "a%b"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Tool({"--json", "load", "job.ini", "--section", "scanner"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json settings = JsonLines(run.out).at(0);
    EXPECT_EQ(settings["NameSchema"], "$$$$####.tif");
    EXPECT_EQ(settings["NamePrefix"], "a%b"); // as given, not as the library's format text
    EXPECT_EQ(settings["NameLongNames"], 1);
    run = Tool({"names", "--profile", "job.ini", "--section", "scanner", "--json", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["file"], "a%b/SCAN0003.tif");

    // A prefix that prints a value is no one folder to lock and journal.
    std::string profile = Read("job.ini");
    ASSERT_NE(profile.find("NamePrefix=a%%b"), std::string::npos) << profile;
    profile.replace(profile.find("NamePrefix=a%%b"), 15, "NamePrefix=a%db");
    Write("job.ini", profile);
    run = Tool({"names", "--profile", "job.ini", "--section", "scanner", "2"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the directory \"a%db\" holds a '%' that is not doubled"));
    run = Tool({"--json", "load", "job.ini", "--section", "scanner"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["NamePrefix"], "a%db");
}

// The name rules are kept beside the settings: a root too long for 8.3
// names is shortened by every command using the profile, unless that
// command asks for long names.
TEST_F(ToolTest, TheProfileKeepsTheNameRules) {
    ASSERT_EQ(Tool({"save", "job.ini", "-s", "$$$$####.tif", "-r", "LONGROOTNAME", "--short-names"}).status,
              0);
    ToolRun run = Tool({"--json", "load", "job.ini"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["NameLongNames"], 0);
    run = Tool({"--json", "names", "--profile", "job.ini", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["file"], "./LONG0001.tif");
    run = Tool({"--json", "names", "--profile", "job.ini", "--long-names", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["file"], "./LONGROOTNAME0001.tif");
    // Saved again with long names, the key follows.
    ASSERT_EQ(Tool({"save", "job.ini", "--profile", "job.ini", "--long-names"}).status, 0);
    EXPECT_THAT(Read("job.ini"), HasSubstr("NameLongNames=1"));
}

// Every error path: one line on standard error naming the problem and the
// input, the library's code in the tool's words, and its own exit status.
TEST_F(ToolTest, ErrorsNameTheProblemWithTheirExitStatus) {
    Write("names.txt", "img5.tif\nimg7.tif\nimg8.tif\n");
    Write("pages/page1.pgm", "x");
    using tool::ErrorWords;
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string message;
        std::string input = "";
    } rows[] = {
        {{"frobnicate"}, 2, "zibname: no command \"frobnicate\" (see zibname --help)"},
        {{"names", "-s", "$$$$", "--batch", "x", "1"},
         2,
         "zibname: names: --batch: takes a batch number from 0 to 2147483647, not x"},
        {{"names", "1"}, 2, "zibname: no schema: give --schema or --profile"},
        {{"names", "-s", "$$$$", "0"},
         2,
         "zibname: \"0\" is no sheet side (3 front, -3 back; sheets from 1 to 1073741823)"},
        {{"plan", "-s", "$$$$", "--sheets", "9:1"}, 2, "zibname: --sheets \"9:1\" is no range such as 1:500"},
        {{"store", "-s", "$$$$", "missing.pgm"}, 2, "zibname: store: no page image \"missing.pgm\""},
        {{"names", "-s", "$$$$####", "-r", "A?", "1"},
         1,
         "zibname: cannot name batch 1 sheet 1 front: " + ErrorWords(ZIBNAME_EINVALIDNAME)},
        {{"check", "A?"}, 1, ""},
        {{"names", "-s", "%d,p/0", "1"},
         3,
         "zibname: cannot name batch 1 sheet 1 front: " + ErrorWords(ZIBNAME_EDIVZERO)},
        // Sheet numbers in range whose arithmetic passes 32 bits: the
        // library's refusal (a sheet past the range is the command line's).
        {{"names", "-s", "%d,p*3", "1000000000"},
         3,
         "zibname: cannot name batch 1 sheet 1000000000 front: " + ErrorWords(ZIBNAME_ERANGE)},
        {{"names", "-s", "%q,p", "1"}, 3, ErrorWords(ZIBNAME_ESYNTAX)},
        {{"names", "-s", "$$$$", "-r", "R", "-p", std::string(260, 'd'), "1"},
         3,
         ErrorWords(ZIBNAME_EPREFIX)},
        {{"infer", "-"},
         3,
         "zibname: infer: the 3 names do not form one evenly numbered series; no schema derived",
         "img5.tif\nimg7.tif\nimg8.tif\n"},
        {{"load", "nowhere.ini"}, 4, "zibname: no profile file \"nowhere.ini\""},
        {{"load", "names.txt"},
         4,
         "zibname: cannot load [zibname] from names.txt: " + ErrorWords(ZIBNAME_EPROFILELOAD)},
        {{"save", "no/such/dir/job.ini", "-s", "$$$$"},
         4,
         "zibname: cannot save [zibname] to no/such/dir/job.ini: " + ErrorWords(ZIBNAME_EPROFILEWRITE)},
        {{"undo", "--journal", "none"}, 4, "zibname: undo: no store run in the journal none"},
        {{"dialog"}, 6, "zibname: dialog: no screen to show the schema dialog on"},
        // A schema the library refuses earns 3 from every command.
        {{"plan", "-s", "%q,p", "--sheets", "1:2"}, 3, ErrorWords(ZIBNAME_ESYNTAX)},
        {{"store", "-s", "%q,p", "pages"}, 3, ErrorWords(ZIBNAME_ESYNTAX)},
        // What nobody gave is refused rather than composed as nothing.
        {{"names", "-s", "$$$$##", "1"},
         2,
         "zibname: the schema uses the root name ($ or r) but none is given"},
        {{"names", "-s", "%s%04d,root,p", "1"},
         2,
         "zibname: the schema uses the root name ($ or r) but none is given"},
        {{"names", "-s", "%s%04d,@(Operator),p", "1"},
         2,
         "zibname: the schema uses the value @(Operator) but none is given: add --var Operator=VALUE"},
        {{"names", "-s", "$$##", "-r", "S", "-b", "-1", "1"},
         2,
         "zibname: names: --batch: takes a batch number from 0 to 2147483647, not -1"},
        {{"names", "-s", "$$##", "--var", "novalue", "1"}, 2, "zibname: --var \"novalue\" is no NAME=VALUE"},
        // Sentences instead of the parser's or the library's raw words.
        {{"--bogus"}, 2, "zibname: no option --bogus (see zibname --help)"},
        {{}, 2, "zibname: give a command (see zibname --help)"},
        {{"check", "--bogus"}, 2, "zibname: check: no option --bogus"},
        {{"store", "-s", "$$##", "-r", "S", "--first-sheet", "0", "pages"},
         2,
         "zibname: store: --first-sheet: takes a sheet number from 1 to 1073741823, not 0"},
        {{"store", "-s", "$$##", "-r", "S", "--continue", "--first-sheet", "2", "pages"},
         2,
         "--first-sheet excludes --continue"},
        {{"store", "-s", "$$##", "-r", "S", "-p", "names.txt", "pages"},
         4,
         "zibname: store: the target folder names.txt is a file, not a folder"},
        {{"store", "-r", "S", "--profile", "none.ini", "pages"}, 4, "zibname: no profile file \"none.ini\""},
        // The profile keeps no batch number.
        {{"save", "job.ini", "-s", "$$##", "-b", "7"}, 2, "zibname: save: no option -b"},
        {{"names", "-s", "$$##", "--short-names", "--long-names", "1"}, 2, "excludes"},
        {{"undo"}, 4, "zibname: undo: no journal in the current folder (./.zibname-journal); give -p"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE((row.args.empty() ? "" : row.args.front()) + " -> " + row.message);
        ToolRun run = Tool(row.args, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, row.input);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_THAT(run.err, HasSubstr(row.message));
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(ToolTest, HelpVersionAndTheErrorTable) {
    for (std::string command :
         {"store", "plan", "names", "translate", "check", "infer", "save", "load", "undo", "dialog"}) {
        SCOPED_TRACE(command);
        ToolRun run = Tool({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.out, HasSubstr("Example"));
    }
    // Which layout is which, not only their numbers.
    std::string dialog = Tool({"dialog", "--help"}).out;
    for (const char *layout : {"0 a grid of twelve samples", "1 a list of samples and Insert Value",
                               "2 six samples and the list of values", "3 six samples and Insert Value"})
        EXPECT_THAT(dialog, HasSubstr(layout));
    ToolRun run = Tool({"--help"});
    EXPECT_THAT(run.out, HasSubstr("Pattern notation"));
    // The tool, the library it runs with and the dialog module beside it (or
    // that there is none: the installed tool's test takes it away).
    std::string module = "not installed";
#ifdef ZIBNAME_TEST_MODULE
    ASSERT_NE(dlopen(ZIBNAME_TEST_MODULE, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    module = ZibNameScreenModuleVersion();
#endif
    EXPECT_EQ(Tool({"--version"}).out, "zibname " ZIBNAME_VERSION "\nlibrary libzibname.so.1 " ZIBNAME_VERSION
                                       "\ndialog module libzibname-gtk.so.1 " +
                                           module + "\nSee zibname(1).\n");

    // Every failure code of the public header has the library's words and
    // its symbol.
    const int32_t codes[] = {ZIBNAME_EFAIL,      ZIBNAME_ESYNTAX,       ZIBNAME_EPREFIX,
                             ZIBNAME_EDIVZERO,   ZIBNAME_ERANGE,        ZIBNAME_ENOMEM,
                             ZIBNAME_ENOTAG,     ZIBNAME_EMAKEDIR,      ZIBNAME_EINVALIDNAME,
                             ZIBNAME_ECANCELLED, ZIBNAME_EPROFILEWRITE, ZIBNAME_EPROFILELOAD,
                             ZIBNAME_ETAGSIZE,   ZIBNAME_ETAGTYPE,      ZIBNAME_ETAGARG,
                             ZIBNAME_EDLGSIZE,   ZIBNAME_EDLGARG};
    std::set<std::string> words;
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        EXPECT_THAT(tool::ErrorWords(code), ::testing::StartsWith(ZibNameErrorText(code)));
        EXPECT_THAT(tool::ErrorWords(code), HasSubstr(Concat(" ", code, ")")));
        words.insert(tool::ErrorWords(code));
    }
    EXPECT_EQ(words.size(), std::size(codes));
    EXPECT_EQ(tool::ErrorTable().size(), std::size(codes));
    EXPECT_EQ(tool::ErrorWords(-9999), "unknown result code -9999");

    // The exit statuses of the help are those of the table.
    std::string help = Tool({"--help"}).out;
    for (const tool::ExitInfo &exit : tool::ExitTable()) {
        SCOPED_TRACE(exit.words);
        EXPECT_THAT(help, HasSubstr("  " + std::to_string(exit.status) + "  " + exit.words + "\n"));
    }
    for (const tool::ErrorInfo &error : tool::ErrorTable())
        EXPECT_EQ(tool::ExitForCode(error.code), error.exit);
}

// A profile's prefix is the run's target: its journal lies there, where
// undo -p looks for it.
TEST_F(ToolTest, ProfileRunJournalsInItsTarget) {
    Pages("pages", 2);
    ASSERT_EQ(Tool({"save", "job.ini", "-s", "$$$$##", "-r", "S", "-p", "scans"}).status, 0);
    ToolRun run = Tool({"store", "--profile", "job.ini", "pages"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Journal("scans"), "");
    EXPECT_EQ(Journal("."), "");
    run = Tool({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "scans/S02.pgm -> pages/page2.pgm\nscans/S01.pgm -> pages/page1.pgm\nundone: 2 files\n");
}

// A single-sided schema has no back side to name: every image is a front.
TEST_F(ToolTest, SingleSidedSchemaNumbersEveryImage) {
    Pages("pages", 3);
    ToolRun run = Tool({"store", "-s", "S##;", "-p", "o", "pages"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::set<std::string>{"o/S01.pgm", "o/S02.pgm", "o/S03.pgm"}));
    run = Tool({"--json", "plan", "-s", "S##;", "--sheets", "1:5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["sides"], 5);
    run = Tool({"--json", "names", "-s", "S##;", "--sheets", "1:2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).size(), 2u);
}

// Check and plan share the library's one idea of a name that is too long.
TEST_F(ToolTest, CheckAndPlanAgreeOnLongNames) {
    for (size_t length : {250u, 258u}) {
        SCOPED_TRACE(length);
        std::string name(length, 'a');
        int checked = Tool({"check", "./" + name}).status;
        EXPECT_EQ(Tool({"plan", "-s", name + ";", "--sheets", "1"}).status, checked);
    }
}

// Names that climb out of the target with ".." are refused before anything
// moves, and plan finds them; a prefix the user names is honoured.
TEST_F(ToolTest, NamesStayInsideTheTarget) {
    Pages("pages", 2);
    struct Row {
        std::string schema, suffix;
    } rows[] = {{"..\\..\\$$##", ""}, {"$$##\\..\\..\\x", ""}, {"$$##", "/../../x"}, {"../$$##", ""}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.schema + row.suffix);
        std::vector<std::string> args{"store", "-s", row.schema, "-r", "S", "-p", "deep/scans", "pages"};
        if (!row.suffix.empty()) args.insert(args.end(), {"--suffix", row.suffix});
        ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("leaves the target folder deep/scans; nothing was moved"));
        EXPECT_THAT(run.err, HasSubstr("sheet 1 front"));
        EXPECT_EQ(Files().size(), 2u);

        args = {"--json", "plan", "-s", row.schema, "-r", "S", "-p", "deep/scans", "--sheets", "1:3"};
        if (!row.suffix.empty()) args.insert(args.end(), {"--suffix", row.suffix});
        run = Tool(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(JsonLines(run.out).at(0)["outside"]["count"], 6);

        // watch takes the same names from its inbox.
        args = {"watch", "--once", "--settle", "0", "-s", row.schema, "-r", "S", "-p", "deep/scans", "pages"};
        if (!row.suffix.empty()) args.insert(args.end(), {"--suffix", row.suffix});
        run = Tool(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("leaves the target folder deep/scans; pages/page1.pgm stays"));
        EXPECT_EQ(Files().size(), 2u);
        EXPECT_TRUE(Has("pages/page1.pgm"));
    }
    // Without a prefix the current folder is the target.
    EXPECT_EQ(Tool({"store", "-s", "../$$##", "-r", "S", "pages"}).status, 1);
    ToolRun run = Tool({"store", "-s", "$$##", "-r", "S", "-p",
                        "../" + fs::path(dir()).filename().string() + "/up", "pages"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has("up/S01.pgm"));
}

// What store takes from a folder, in which order, and the extension kept.
TEST_F(ToolTest, SourcesAreChosenAndOrdered) {
    Pages("pages", 3);
    Write("pages/notes.txt", "notes");
    ToolRun run = Tool({"store", "-n", "-s", "$$##", "-r", "S", "pages"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err,
                HasSubstr("pages/notes.txt is not a .pgm file like pages/page1.pgm; choose the pages "
                          "with --include '*.pgm'"));
    EXPECT_EQ(Files().size(), 4u);

    // Without an extension from the schema or --suffix, a file keeps its own.
    run = Tool({"--json", "store", "-s", "$$##", "-r", "S", "-p", "o", "--include", "*.pgm", "--sort", "name",
                "pages"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::set<std::string>{"pages/notes.txt", "o/S01.pgm", "o/S02.pgm", "o/S03.pgm"}));
    ASSERT_EQ(Tool({"undo", "-p", "o"}).status, 0);

    // Byte order and modification time instead of the natural order.
    Pages("many", 10);
    for (int i = 1; i <= 10; ++i) {
        auto when = fs::file_time_type::clock::now() - std::chrono::hours(i);
        fs::last_write_time(Path("many/page" + std::to_string(i) + ".pgm"), when);
    }
    struct Row {
        const char *sort, *first, *second;
    } rows[] = {{"natural", "many/page1.pgm", "many/page2.pgm"},
                {"name", "many/page1.pgm", "many/page10.pgm"},
                {"mtime", "many/page10.pgm", "many/page9.pgm"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sort);
        run = Tool({"--json", "store", "-n", "-s", "$$##", "-r", "S", "--sort", row.sort, "many"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Json> pages = JsonLines(run.out);
        EXPECT_EQ(pages.at(0)["source"], row.first);
        EXPECT_EQ(pages.at(1)["source"], row.second);
    }

    // A list of images, one a line or NUL-separated, from a file or stdin.
    Write("odd name.pgm", "odd");
    Write("list", "many/page3.pgm\nodd name.pgm\n");
    run = Tool({"--json", "store", "-n", "-s", "$$##.pgm", "-r", "S", "--files-from", "list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(1)["source"], "odd name.pgm");
    run = Tool({"--json", "store", "-n", "-s", "$$##.pgm", "-r", "S", "--files-from", "-", "-0"}, {},
               std::string("odd name.pgm\0many/page3.pgm\0", 28));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(1)["source"], "many/page3.pgm");
    run = Tool({"store", "-n", "-s", "$$##.pgm", "-r", "S", "--files-from", "-"}, {}, "gone.pgm\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("no page image \"gone.pgm\" (from --files-from)"));
}

// --continue infers the schema when none is given, and says where a series
// breaks; a taken name suggests it.
TEST_F(ToolTest, ContinueInfersAndExplains) {
    Pages("pages", 3);
    ASSERT_EQ(Tool({"store", "-s", "$$$$####.pgm", "-r", "SCAN", "-p", "scans", "pages"}).status, 0);
    Pages("more", 2);
    ToolRun run = Tool({"store", "--continue", "-p", "scans", "more"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("inferred the schema "));
    EXPECT_THAT(run.out, HasSubstr("from the 3 names in scans"));
    EXPECT_EQ(Read("scans/SCAN0005.pgm"), "page 2");

    Write("scans/SCAN0009.pgm", "stray");
    Pages("third", 1);
    run = Tool({"store", "--continue", "-s", "$$$$####.pgm", "-r", "SCAN", "-p", "scans", "third"});
    EXPECT_EQ(run.status, 3);
    EXPECT_THAT(run.err, HasSubstr("are not one evenly numbered series (SCAN0009.pgm breaks it); give "
                                   "--first-sheet instead of --continue"));
    EXPECT_TRUE(Has("third/page1.pgm"));
}

// A target holding a single name carries on after it, in store and watch
// alike; a watch into names with extensions gives each file its own, as
// store does; and a series that breaks is explained in the words of the
// command that met it.
// --continue finds the series under the batch folders of the documented
// example, and across file types: each page keeps its extension, which is
// no part of the series.
TEST_F(ToolTest, ContinueFindsTheSeriesInBatchFoldersAndAcrossTypes) {
    for (int i = 1; i <= 3; ++i)
        Write("pages/p" + std::to_string(i) + ".tif", "page " + std::to_string(i));
    Write("more/m1.tif", "more 1");
    ToolRun run = Tool({"store", "-s", kDuplex, "-r", "SCAN", "-p", "scans", "--suffix", ".tif", "pages/"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Tool({"store", "--continue", "-p", "scans", "more/"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("scans/0001/SCAN0004.tif"), "more 1");

    struct Row {
        const char *label;
        std::vector<std::string> target, sources, schema; // schema empty: inferred
        const char *stored;
    } rows[] = {
        {"tif pages, then png images", {"SCAN0001.tif", "SCAN0002.tif"}, {"a.png"}, {}, "SCAN0003.png"},
        {"mixed output", {"SCAN0001.tif", "SCAN0002.png"}, {"a.tif"}, {}, "SCAN0003.tif"},
        {"a schema given",
         {"SCAN0001.tif", "SCAN0002.tif"},
         {"a.png"},
         {"-s", "$$$$####", "-r", "SCAN"},
         "SCAN0003.png"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Folder f;
        for (const std::string &name : row.target)
            f.Write("t/" + name, name);
        for (const std::string &name : row.sources)
            f.Write("in/" + name, "new " + name);
        std::vector<std::string> args{"store", "--continue", "-p", "t"};
        args.insert(args.end(), row.schema.begin(), row.schema.end());
        args.push_back("in");
        run = RunTool({args, f.dir(), {}, ""});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(f.Read(std::string("t/") + row.stored), "new " + row.sources.front());
    }
}

TEST_F(ToolTest, ContinueAfterASingleName) {
    Write("scans/SCAN0001.pdf", "first");
    Write("more/page1.pdf", "page 1");
    ToolRun run = Tool({"store", "--continue", "-s", "$$$$####", "-r", "SCAN", "-p", "scans", "more"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("scans/SCAN0002.pdf"), "page 1");

    Write("single/SCAN0001.pdf", "first");
    Write("inbox/a.pdf", "a");
    Write("inbox/b.tif", "b");
    const std::vector<std::string> watch{"watch", "inbox",    "-s", "$$$$####;", "-r",
                                         "SCAN",  "--settle", "0",  "--once"};
    std::vector<std::string> args = watch;
    args.insert(args.end(), {"-p", "single"});
    run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("single/SCAN0002.pdf"), "a");
    EXPECT_EQ(Read("single/SCAN0003.tif"), "b");

    Write("scans/SCAN0009.pdf", "stray");
    Write("inbox/c.pdf", "c");
    args = watch;
    args.insert(args.end(), {"-p", "scans"});
    run = Tool(args);
    EXPECT_EQ(run.status, 3);
    EXPECT_THAT(run.err,
                HasSubstr("watch: the 3 files in scans are not one evenly numbered series (SCAN0009.pdf "
                          "breaks it); take the files"));
    EXPECT_THAT(run.err, Not(HasSubstr("--continue")));
    EXPECT_TRUE(Has("inbox/c.pdf"));
}

// --var values reach the schema through the library's variable callback,
// each where the library reads an argument.
TEST_F(ToolTest, VarValuesFillTheSchema) {
    const struct {
        std::vector<std::string> args;
        std::string file;
    } rows[] = {
        {{"-s", "%s\\%04d-%03d,@(Operator),@(Box),p", "--var", "Operator=ann", "--var", "Box=17"},
         "./ann/0017-002"},
        // The schema language has no negative literal.
        {{"-s", "%s%d,r,@(n)", "-r", "R", "--var", "n=-5"}, "./R-5"},
        // Inside quotes a reference is text, and needs no value.
        {{"-s", "%s-%s%04d,\"@(x)\",r,p", "-r", "R"}, "./@(x)-R0002"},
        {{"-s", "%s-%s%04d,\"@(x)\",r,p", "-r", "R", "--var", "x=y"}, "./@(x)-R0002"},
        {{"-s", "%s%04d,\"r\",p"}, "./r0002"}, // a quoted r is no root name
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        std::vector<std::string> args = {"--json", "names"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back("2");
        ToolRun run = Tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(JsonLines(run.out).at(0)["file"], row.file);
    }
}

// --quiet leaves out the line per file, not the summary nor the errors.
TEST_F(ToolTest, QuietPrintsOnlyTheSummary) {
    Pages("pages", 3);
    ToolRun run = Tool(StoreArgs({"-q", "pages"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::StartsWith("stored 3 pages (moved)"));
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    run = Tool({"-q", "undo", "-p", "scans"});
    EXPECT_EQ(run.out, "undone: 3 files\n");
}

// Interrupted, the JSON output still holds one whole object for every
// stored page, and nothing more.
TEST_F(ToolTest, InterruptedJsonHasALineForEveryStoredPage) {
    Pages("pages", 3);
    int pid = StartTool({{"--json", "store", "--copy", "-s", kDuplex, "-r", "SCAN", "-p", "scans", "pages"},
                         dir(),
                         {{"ZIBNAME_TOOL_STALL_AT", "3"}},
                         ""});
    for (int i = 0; i < 500 && Read(".tool-err").find("waiting for SIGUSR1") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGINT);
    ToolRun run = WaitTool(pid, dir());
    EXPECT_EQ(run.status, 5);
    std::vector<Json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["file"], "scans/0001/SCAN0002.pgm");
    EXPECT_EQ(lines[1]["done"], true);
}

// A damaged journal is named as such, and nothing is put back.
TEST_F(ToolTest, DamagedJournalIsReported) {
    Pages("pages", 1);
    ASSERT_EQ(Tool(StoreArgs({"pages"})).status, 0);
    const std::string journal = Journal("scans");
    Write(journal, Read(journal) + "undone x\n");
    ToolRun run = Tool({"undo", "-p", "scans"});
    EXPECT_EQ(run.status, 4);
    EXPECT_THAT(run.err, HasSubstr("zibname: the journal " + journal + " is damaged at line "));
    EXPECT_THAT(run.err, HasSubstr(": \"x\" is not a number; nothing was changed\n"));
    EXPECT_TRUE(Has("scans/0001/SCAN0001.pgm"));
}

} // namespace
} // namespace zibname::test
