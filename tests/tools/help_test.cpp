// The short help leads to the manual page: every --help and --version ends
// with its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/cli_case.h"

namespace zibname::test {
namespace {

using ::testing::EndsWith;
using Help = CliCase;

TEST_F(Help, EveryHelpAndTheVersionEndWithTheManPage) {
    const std::string last = "\nSee zibname(1).\n";
    std::vector<std::vector<std::string>> calls{{"--help"}, {"--version"}};
    for (std::string command : {"store", "plan", "names", "translate", "check", "infer", "save", "load",
                                "undo", "watch", "dialog", "scan"})
        calls.push_back({command, "--help"});
    for (const auto &args : calls) {
        SCOPED_TRACE(args.front());
        ToolRun run = Tool(args);
        if (args.front() == "scan" && run.status != 0) continue; // a tool built without SANE
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, EndsWith(last));
    }
}

} // namespace
} // namespace zibname::test
