// The numbers of a command line: each refused outside its range, with the
// range in the message, before it can wrap on its way into a name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/cli_case.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;

using ToolArguments = CliCase;

// Each row is one command line with a single number at fault and a piece of the message it must
// bring. Sheet n has front 2n-1 and back 2n, so 1073741823 is the last sheet whose back,
// 2147483646, still fits a signed 32-bit number.
TEST_F(ToolArguments, NumbersOutsideTheirRangeAreRefusedWithTheRange) {
    Pages("pages", 3);
    // The inbox has to exist: a missing one ends with status 2 as well, and the settle rows would
    // then meet a different message.
    Write("inbox/.keep", "");
    struct Row {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        // The back of sheet 1073741824 would be number 2^31.
        {{"names", "-s", "$$$$####", "-r", "R", "1073741824"}, "sheets from 1 to 1073741823"},
        {{"names", "-s", "$$$$####", "-r", "R", "-2147483648"}, "sheets from 1 to 1073741823"},
        {{"names", "-s", "$$$$####", "-r", "R", "99999999999999999999"}, "sheets from 1 to 1073741823"},
        {{"names", "-s", "$$$$####", "-r", "R", "--sheets", "1073741823:1073741824"},
         "numbers from 1 to 1073741823"},
        {{"plan", "-s", "$$$$####", "-r", "R", "--sheets", "1073741820:1073741830"},
         "numbers from 1 to 1073741823"},
        {{"plan", "-s", "$$$$####", "-r", "R", "--sheets", "1:2", "--batches", "1:2147483648"},
         "numbers from 0 to 2147483647"},
        // Every number in range, but more sides than any memory holds.
        {{"plan", "-s", "$$$$####", "-r", "R", "--sheets", "1:1073741823", "--batches", "0:2147483647"},
         "sides need more memory than there is to be checked for collisions"},
        {{"store", "-s", "$$##", "-r", "R", "--first-sheet", "2147483647", "pages"},
         "--first-sheet: takes a sheet number from 1 to 1073741823, not 2147483647"},
        {{"store", "-s", "$$##", "-r", "R", "--first-sheet", "+5", "pages"},
         "--first-sheet: takes a sheet number from 1 to 1073741823, not +5"},
        {{"names", "-s", "$$##", "-r", "R", "-b", "2147483648", "1"},
         "--batch: takes a batch number from 0 to 2147483647, not 2147483648"},
        {{"names", "-s", "$$##", "-r", "R", "-b", "-1", "1"},
         "--batch: takes a batch number from 0 to 2147483647, not -1"},
        // Three pages from the last sheet would run past it.
        {{"store", "-s", "$$##;", "-r", "R", "--first-sheet", "1073741822", "pages"},
         "sheet numbers run from 1 to 1073741823"},
        {{"watch", "--once", "--settle", "nan", "-s", "$$##", "-r", "R", "inbox"},
         "--settle: takes a number of seconds from 0 to 86400 (one day), not nan"},
        {{"watch", "--once", "--settle", "1e10", "-s", "$$##", "-r", "R", "inbox"}, "from 0 to 86400"},
        {{"watch", "--once", "--settle", "inf", "-s", "$$##", "-r", "R", "inbox"}, "from 0 to 86400"},
        {{"watch", "--once", "--settle", "-0.5", "-s", "$$##", "-r", "R", "inbox"}, "from 0 to 86400"},
        {{"watch", "--once", "--settle", "86400.5", "-s", "$$##", "-r", "R", "inbox"}, "from 0 to 86400"},
    };
    // The rows share these checks, so the trace gives the command, its last word and the expected
    // message to tell which row failed.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args[0] + " ... " + row.args.back() + " -> " + row.message);
        ToolRun run = Tool(row.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_THAT(run.err, HasSubstr(row.message));
        // One newline in the whole error output means the refusal is a single line, with nothing
        // printed before or after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Nothing moved.
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(ToolArguments, TheEdgesOfEachRangeAreTaken) {
    // A positive sheet asks for its front and a negative one for its back.
    ToolRun run = Tool({"names", "-s", "$$##", "-r", "R", "-b", "2147483647", "--sheets", "1073741823",
                        "1073741823", "-1073741823"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Front of the last sheet: 2 * 1073741823 - 1 = 2147483645; its back is one more.
    EXPECT_THAT(run.out, HasSubstr("R2147483645"));
    EXPECT_THAT(run.out, HasSubstr("R2147483646"));
    run = Tool({"plan", "-s", "$$$$####", "-r", "R", "--sheets", "1073741820:1073741823"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Sheets 1073741820 to 1073741823 are four, with two sides each: 8.
    EXPECT_THAT(run.out, HasSubstr("sides        8"));
    Pages("pages", 2);
    Write("inbox/.keep", "");
    // With ";" in the schema a page takes a whole sheet number, so two pages from 1073741822 end
    // exactly on the last one. The test above refuses the same start with three pages.
    run = Tool({"store", "-s", "$$##;", "-r", "R", "--first-sheet", "1073741822", "pages"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has("R1073741822.pgm")) << run.out;
    EXPECT_TRUE(Has("R1073741823.pgm")) << run.out;
    // A settle time in range passes the check and meets the missing inbox.
    for (std::string settle : {"0", "86400", "0.25"}) {
        SCOPED_TRACE(settle);
        run = Tool({"watch", "--settle", settle, "-s", "$$##", "-r", "R", "nowhere"});
        // Status 2 is also what a refused settle time gives, so only the message shows that the
        // number was accepted.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_THAT(run.err, HasSubstr("no inbox folder")) << run.err;
    }
}

} // namespace
} // namespace zibname::test
