// One verdict on a name for every command: the library's rules, and the
// lengths a file system takes (255 bytes a component, 4096 a path with its
// end), found before anything moves.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/concat.h"
#include "tests/tools/cli_case.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;
using NameLength = CliCase;

// Components of n bytes joined until the path has exactly size bytes.
std::string PathOf(size_t size) {
    std::string path;
    while (path.size() < size)
        path += path.empty() ? "abc" : "/abc";
    return path.substr(0, size);
}

TEST_F(NameLength, CheckCallsTheEmptyNameInvalidAndLongNamesTooLong) {
    struct Row {
        std::string label, name;
        bool valid, tooLong;
    } rows[] = {
        {"empty", "", false, false},
        {"component of 255", std::string(255, 'a'), true, false},
        {"component of 256", std::string(256, 'a'), false, true},
        {"5000 bytes", std::string(5000, 'a'), false, true},
        {"path of 4095", PathOf(4095), true, false},
        {"path of 4096", PathOf(4096), false, true},
        {"long last part", "dir/" + std::string(300, 'b') + ".tif", false, true},
        {"library rule", "A?", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ToolRun run = Tool({"--json", "check", row.name});
        EXPECT_EQ(run.status, row.valid ? 0 : 1) << run.err;
        Json json = Json::parse(run.out);
        EXPECT_EQ(json["valid"], row.valid);
        EXPECT_EQ(json["tooLong"], row.tooLong);
        run = Tool({"check", row.name});
        EXPECT_THAT(run.out, ::testing::StartsWith(row.valid     ? "valid "
                                                   : row.tooLong ? "too long "
                                                                 : "invalid "));
    }
}

// Names on standard input (none given, or -) are read a line at a time: a
// line as long as a path may be is judged, a longer one refuses the input
// before it is held whole.
TEST_F(NameLength, ListsOnStandardInputStopAtALineLongerThanAPath) {
    const std::string path(4096, 'a');
    struct Row {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;
    } rows[] = {
        {{"check"}, Concat("ok.tif\n", path, "\n"), 1, ""},
        {{"check", "-"}, "A?\n", 1, ""},
        {{"check", "-"},
         Concat("ok.tif\n", path, "a\nok.tif\n"),
         2,
         "zibname: check: line 2 of standard input has more than 4096 bytes, more than any path; nothing was "
         "checked\n"},
        {{"infer", "-"},
         Concat(path, "a"),
         2,
         "zibname: infer: line 1 of standard input has more than 4096 bytes, more than any path; no schema "
         "derived\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(Concat(row.args.back(), " ", row.input.size()));
        ToolRun run = Tool(row.args, {}, row.input);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.err, row.err);
    }
}

// check says which rule refuses a name and the byte where it does, as the
// library finds them; a name only too long has neither.
TEST_F(NameLength, CheckSaysTheRuleAndThePosition) {
    struct Row {
        std::vector<std::string> args;
        std::string text;
        Json rule, position;
    } rows[] = {
        {{"--short-names", "SCAN?.TIF"}, "'?' at byte 4 is not allowed in a name", "forbiddenCharacter", 4},
        {{"--short-names", "DIR/ABCDEFGHI.TIF"}, "longer than 8 characters at byte 12", "baseTooLong", 12},
        {{"a//b"}, "an empty path component at byte 2", "emptyComponent", 2},
        {{std::string(256, 'a')}, "too long: a part of it has 256 bytes", "tooLong", nullptr},
        {{"SCAN0001.TIF"}, "", nullptr, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.back());
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        ToolRun run = Tool(args);
        if (!row.text.empty()) {
            EXPECT_THAT(run.out, HasSubstr(row.text));
        }
        args.insert(args.begin(), "--json");
        Json json = Json::parse(Tool(args).out);
        EXPECT_EQ(json["rule"], row.rule);
        EXPECT_EQ(json["position"], row.position);
    }
}

// A root of 250 bytes with a number and ".tiff" makes a 257-byte name, which
// the library composes and no usual file system takes.
TEST_F(NameLength, EveryComposingCommandRefusesATooLongNameBeforeAnythingMoves) {
    const std::string root(250, 'r');
    Pages("pages", 2);
    Pages("inbox", 1, "in");
    const std::vector<std::string> naming{"-s", "$$##;", "-r", root, "--suffix", ".tiff"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, naming.begin(), naming.end());
        return args;
    };
    const auto before = Files();

    ToolRun run = Tool(with({"plan", "--sheets", "1:3"}));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.out, HasSubstr("too long     3, the first batch 1 sheet 1 front: ./" + root +
                                   "01.tiff: a part "
                                   "of it has 257 bytes; the file system takes 255\n"));
    EXPECT_THAT(run.out, HasSubstr("problems found"));
    std::vector<std::string> json = with({"plan", "--sheets", "1:3"});
    json.insert(json.begin(), "--json");
    run = Tool(json);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Json::parse(run.out)["tooLong"]["count"], 3);
    EXPECT_EQ(Json::parse(run.out)["invalid"]["count"], 0);

    const std::string tooLong = "is too long: a part of it has 257 bytes; the file system takes 255";
    for (std::vector<std::string> args :
         {with({"names", "1"}), with({"store", "pages"}), with({"store", "--copy", "pages"}),
          with({"store", "-n", "pages"}), with({"watch", "--once", "--settle", "0", "inbox"})}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        run = Tool(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(tooLong));
        EXPECT_EQ(Files(), before);
    }
    // scan refuses the name before the page is fed.
    if (std::filesystem::exists("/etc/sane.d/test.conf") && Tool({"scan", "--help"}).status == 0) {
        Folder sane; // SANE's configuration: the test device alone
        sane.Write("dll.conf", "test\n");
        std::filesystem::copy_file("/etc/sane.d/test.conf", sane.Path("test.conf"));
        run = Tool(with({"scan", "--device", "test:0", "--timeout", "10"}),
                   {{"SANE_CONFIG_DIR", sane.dir()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(tooLong));
        EXPECT_EQ(Files(), before);
    }
    // A name of 255 bytes fits.
    const std::string shorter(249, 'r');
    run = Tool({"store", "-s", "$$##;", "-r", shorter, "--suffix", ".tif", "pages"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(shorter + "01.tif"));
}

} // namespace
} // namespace zibname::test
