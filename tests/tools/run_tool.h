// Runs the zibname tool as a subprocess, as a user or script would.
#pragma once

#include <string>
#include <vector>

namespace zibname::test {

struct ToolRun {
    int status = -1; // exit status; 128 + n for death by signal n
    std::string out, err;
};

struct ToolCall {
    std::vector<std::string> args;
    std::string cwd = ".";
    std::vector<std::pair<std::string, std::string>> env;
    std::string input;
};

ToolRun RunTool(const ToolCall &call);

// Starts the tool without waiting; its output goes to files in cwd.
int StartTool(const ToolCall &call);
ToolRun WaitTool(int pid, const std::string &cwd);
// As WaitTool, but kills the tool with SIGKILL once it has run for the given
// seconds; its status is then kTimedOut.
constexpr int kTimedOut = -2;
ToolRun WaitToolFor(int pid, const std::string &cwd, int seconds);

} // namespace zibname::test
