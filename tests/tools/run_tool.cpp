/*
 * Runs the tool in a child process whose standard streams are files in the call's folder, so a
 * waiting test has no pipe to drain. StartTool writes the input and forks; a wait function reaps
 * the pid, and Collect turns the wait status and the files into a ToolRun and deletes them. Both
 * halves need the same cwd, and as the file names are fixed, a folder can serve one run at a time.
 */
#include "tests/tools/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace zibname::test {

int StartTool(const ToolCall &call) {
    // The temporary stream closes at the end of this statement, so the input is complete before
    // the fork.
    std::ofstream(call.cwd + "/.tool-in", std::ios::binary) << call.input;
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(call.cwd.c_str()) != 0) _exit(127);
    // The cases read the tool's English texts, whatever language the person
    // running them speaks, unless a case asks for another.
    unsetenv("LANGUAGE");
    setenv("LC_MESSAGES", "C", 1);
    // Applied last, so that a case's own values win over the defaults above.
    for (const auto &[name, value] : call.env)
        setenv(name.c_str(), value.c_str(), 1);
    // These names are relative and depend on the chdir above.
    int files[] = {open(".tool-in", O_RDONLY), open(".tool-out", O_WRONLY | O_CREAT | O_TRUNC, 0600),
                   open(".tool-err", O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int i = 0; i < 3; ++i)
        dup2(files[i], i);
    std::vector<char *> argv{const_cast<char *>(ZIBNAME_TOOL_BINARY)};
    for (const std::string &arg : call.args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(ZIBNAME_TOOL_BINARY, argv.data());
    // Reached only if execv fails; _exit keeps the child from running the test program's exit
    // handlers.
    _exit(127);
}

namespace {

ToolRun Collect(int status, const std::string &cwd) {
    ToolRun run;
    // A tool killed by SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(cwd + "/.tool-out");
    run.err = ReadFile(cwd + "/.tool-err");
    for (const char *name : {"/.tool-in", "/.tool-out", "/.tool-err"})
        unlink((cwd + name).c_str());
    return run;
}

} // namespace

ToolRun WaitTool(int pid, const std::string &cwd) {
    int status = 0;
    waitpid(pid, &status, 0);
    return Collect(status, cwd);
}

ToolRun WaitToolFor(int pid, const std::string &cwd, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the tool still runs, so this polls every 10 ms.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed tool before its output files are read and deleted.
            waitpid(pid, &status, 0);
            ToolRun run = Collect(status, cwd);
            // Replaces the 137 from Collect, so a timeout can be told from another SIGKILL.
            run.status = kTimedOut;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Collect(status, cwd);
}

ToolRun RunTool(const ToolCall &call) { return WaitTool(StartTool(call), call.cwd); }

} // namespace zibname::test
