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

// Runs the program with its output into a pipe that this process drains, as
// a shell pipeline would read it; the exit status as RunQuietly's.
inline int RunIntoPipe(std::vector<std::string> args, const std::string &cwd, long *maxKilobytes = nullptr) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    std::string program = ZIBNAME_TOOL_BINARY;
    if (!args.empty() && args.front().starts_with("/")) {
        program = args.front();
        args.erase(args.begin());
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        std::vector<char *> argv{program.data()};
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);
    char buffer[1 << 16];
    while (read(ends[0], buffer, sizeof buffer) > 0) {
    }
    close(ends[0]);
    return WaitQuietly(pid, maxKilobytes);
}

} // namespace zibname::bench
