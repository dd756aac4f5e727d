// What the tool's text output shows of names and values that hold control
// bytes or characters wider than one column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/cli_case.h"
#include "tools/base/terminal_text.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using TerminalText = CliCase;

// Each name as check lists it: the form a shell reads back, as GNU ls
// writes it for a terminal.
TEST_F(TerminalText, ControlBytesAreQuotedAsAShellReadsThem) {
    struct Row {
        std::string name, shown;
    } rows[] = {
        {"plain.tif", "plain.tif"},
        {"\r\x1b[2J.tif", "$'\\r\\033''[2J.tif'"},
        {"a\nb", "'a'$'\\n''b'"},
        {"it's\t1", "'it'\\''s'$'\\t''1'"},
        {"del\x7f", "'del'$'\\177'"},
        {"csi\xc2\x9b"
         "2J",
         "'csi'$'\\302\\233''2J'"}, // U+009B in UTF-8
        {"lone\x9b", "'lone'$'\\233'"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // a printable character stays
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shown);
        ToolRun run = Tool({"check", row.name});
        EXPECT_EQ(run.out, "valid  " + row.shown + "\n");
    }
}

// No byte of a name or a value reaches the terminal raw, in a listing, a
// line per file or a message.
TEST_F(TerminalText, NoControlReachesTheTerminal) {
    const std::string evil = "\r\x1b[2J";
    Write("pages/" + evil + ".pgm", "page");
    auto raw = [](const std::string &text) {
        std::string body = text;
        body.erase(std::remove(body.begin(), body.end(), '\n'), body.end());
        return body.find_first_of("\r\x1b") != std::string::npos;
    };
    struct Row {
        std::vector<std::string> args;
        std::string shown;
    } rows[] = {
        {{"store", "-s", "$$##;", "-r", "R", "-n", "pages"}, "'pages/'$'\\r\\033''[2J.pgm'"},
        {{"names", "-s", "$$##;", "-r", "R" + evil, "1"}, "'./R'$'\\r\\033''[2J01'"},
        {{"plan", "-s", "$$##;", "-r", "R", "-p", "t" + evil, "--sheets", "1:2"},
         "'t'$'\\r\\033''[2J' (new)"},
        {{"store", "-s", "$$##;", "-r", "R", "-p", "t", "pages"},
         "'pages/'$'\\r\\033''[2J.pgm' -> t/R01.pgm"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.shown);
        ToolRun run = Tool(row.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, HasSubstr(row.shown));
        EXPECT_FALSE(raw(run.out)) << run.out;
    }
    EXPECT_TRUE(Has("t/R01.pgm"));

    // A line break in a value stays inside its one line of message.
    ToolRun run = Tool({"names", "-s", "$$##", "-r", "R", "--var", "no\nvalue", "1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "zibname: --var \"no$'\\n'value\" is no NAME=VALUE\n");
    run = Tool({"store", "-s", "$$##", "-r", "R", "no" + evil});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(raw(run.err)) << run.err;
}

// Columns line up on the screen: a character two columns wide counts two,
// a combining accent none, whatever its bytes.
TEST_F(TerminalText, ColumnsAlignByDisplayWidth) {
    const std::vector<std::pair<std::string, std::string>> utf8{{"LC_ALL", "C.UTF-8"}};
    ToolRun run = Tool({"names", "-s", "$$#;", "-r", "\xe6\x97\xa5\xe6\x9c\xac", "9", "10"}, utf8);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "SIDE      FILE      TEMP      DIR\n"
                       "9 front   ./\xe6\x97\xa5\xe6\x9c\xac"
                       "9   ./\xe6\x97\xa5\xe6\x9c\xac"
                       "9   .\n"
                       "10 front  ./\xe6\x97\xa5\xe6\x9c\xac"
                       "10  ./\xe6\x97\xa5\xe6\x9c\xac"
                       "10  .\n");
    // e and a combining acute accent: one column, three bytes.
    run = Tool({"plan", "-s", "$$##;", "-r", "R", "-p", "e\xcc\x81", "--sheets", "1:2"}, utf8);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("sides        2\n"
                                   "directories  e\xcc\x81 (new)\n"
                                   "result       every name is valid and unique\n"));
}

// The fast test that lets plain cells and lines skip quoting reads eight
// bytes a step: a byte of each kind at every place of short and long texts,
// the edges of the printable range among them.
TEST(PlainAscii, SeesEveryByteThatIsNotPrintable) {
    const struct {
        char byte;
        bool plain, plainKeepingLineBreaks;
    } rows[] = {{' ', true, true},      {'~', true, true},      {'A', true, true},
                {'\0', false, false},   {'\x1f', false, false}, {'\x7f', false, false},
                {'\x80', false, false}, {'\xff', false, false}, {'\n', false, true}};
    for (const auto &row : rows)
        for (size_t size = 1; size <= 24; ++size)
            for (size_t at = 0; at < size; ++at) {
                std::string text(size, 'x');
                text[at] = row.byte;
                SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(row.byte)) + " at " +
                             std::to_string(at) + " of " + std::to_string(size));
                EXPECT_EQ(tool::PlainAscii(text), row.plain);
                EXPECT_EQ(tool::PlainAscii(text, true), row.plainKeepingLineBreaks);
            }
    EXPECT_TRUE(tool::PlainAscii(""));
}

} // namespace
} // namespace zibname::test
