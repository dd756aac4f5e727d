// store --manual-duplex: the two passes of a simplex feeder put together
// into sheets, the backs having come last sheet first.
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using FileMap = std::map<std::string, std::string>;

// Folder comes in as a protected base, so the tests call its Pages, Files and dir without a
// qualifier.
class ManualDuplexTest : public ::testing::Test, protected Folder {
protected:
    // The caller's words go after the fixed options, so a test can add folders, another option or
    // a second -s.
    ToolRun Store(std::vector<std::string> more) {
        std::vector<std::string> args{"store", "-s", "$$$$####", "-r",
                                      "SCAN",  "-p", "scans",    "--manual-duplex"};
        args.insert(args.end(), more.begin(), more.end());
        return RunTool({args, dir(), {}, ""});
    }
};

TEST_F(ManualDuplexTest, BacksAreTakenInReverseAndUndoPutsThemBack) {
    Pages("fronts", 3, "front");
    Pages("backs", 3, "back");
    const FileMap before = Files();
    ToolRun run = Store({"fronts", "backs"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Fronts take the odd numbers in order and backs the even ones from the last: of three sheets,
    // sheet k gets front k and back 4 - k, so sheet 1 pairs front 1 with back 3. The whole map is
    // compared, so a page left behind fails too.
    EXPECT_EQ(Files(), (FileMap{{"scans/SCAN0001.pgm", "front 1"},
                                {"scans/SCAN0002.pgm", "back 3"},
                                {"scans/SCAN0003.pgm", "front 2"},
                                {"scans/SCAN0004.pgm", "back 2"},
                                {"scans/SCAN0005.pgm", "front 3"},
                                {"scans/SCAN0006.pgm", "back 1"}}));
    ASSERT_EQ(RunTool({{"undo", "-p", "scans"}, dir(), {}, ""}).status, 0);
    EXPECT_EQ(Files(), before);
}

TEST_F(ManualDuplexTest, PassesThatDoNotMatchAreRefusedBeforeAnythingMoves) {
    Pages("fronts", 3, "front");
    Pages("backs", 2, "back");
    const FileMap before = Files();
    ToolRun run = Store({"fronts", "backs"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("store --manual-duplex: 3 fronts in fronts but 2 backs in backs"));
    EXPECT_EQ(Files(), before);

    // The folders still hold 3 and 2 pages, yet status 2 is expected instead of the mismatch's 1:
    // in the rows naming both folders, the bad arguments must win over the unequal counts.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"fronts"}, {"fronts", "backs", "--simplex"}, {"fronts", "backs", "-s", "$$$$####;"}}) {
        run = Store(args);
        EXPECT_EQ(run.status, 2) << args.back() << ": " << run.err;
        EXPECT_EQ(Files(), before);
    }
}

} // namespace
} // namespace zibname::test
