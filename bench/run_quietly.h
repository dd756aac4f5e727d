// Runs the tool, or another program, as a subprocess with its output thrown
// away, for the benchmarks that time the tool end to end.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zibname::bench {

// Starts the program (the tool unless the first argument is a path) in cwd.
inline pid_t StartQuietly(std::vector<std::string> args, const std::string &cwd) {
    std::string program = ZIBNAME_TOOL_BINARY;
    if (!args.empty() && args.front().starts_with("/")) {
        program = args.front();
        args.erase(args.begin());
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char *> argv{program.data()};
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a started program: its exit status, or -1 when it did not exit;
// the peak memory of the run in kilobytes goes to maxKilobytes.
inline int WaitQuietly(pid_t pid, long *maxKilobytes = nullptr) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (maxKilobytes != nullptr) *maxKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunQuietly(std::vector<std::string> args, const std::string &cwd, long *maxKilobytes = nullptr) {
    return WaitQuietly(StartQuietly(std::move(args), cwd), maxKilobytes);
}

} // namespace zibname::bench
