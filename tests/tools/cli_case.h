// A fresh folder and the tool run in it, for the tests of what the command
// line takes and what the tool shows.
#pragma once

#include <gtest/gtest.h>

#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {

class CliCase : public ::testing::Test, protected Folder {
protected:
    void SetUp() override { ASSERT_FALSE(dir().empty()); }
    ToolRun Tool(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
                 std::string input = "") {
        return RunTool({std::move(args), dir(), std::move(env), std::move(input)});
    }
};

} // namespace zibname::test
