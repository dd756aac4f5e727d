// The tool on a terminal: the progress bar keeps to the last line and never
// runs into the lines printed above it.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The lines a terminal shows for the bytes: "\r" goes to the line's start,
// "\033[K" erases to its end, "\n" ends it.
std::vector<std::string> Screen(const std::string &bytes) {
    std::vector<std::string> lines;
    std::string line;
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.push_back(line);
            line.clear();
            column = 0;
        } else if (bytes.compare(i, 3, "\033[K") == 0) {
            line.resize(column);
            i += 2;
        } else {
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(ToolOnATerminal, ProgressBarStaysBelowThePrintedLines) {
    std::string dir = (fs::temp_directory_path() / "zibname-tty-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::vector<std::string> args{
        ZIBNAME_TOOL_BINARY, "store", "--copy", "-s", "$$$$##.pgm", "-r", "S", "-p", "scans"};
    for (int i = 1; i <= 6; ++i) {
        std::ofstream(dir + "/page" + std::to_string(i) + ".pgm") << i;
        args.push_back("page" + std::to_string(i) + ".pgm");
    }

    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        // The third copy holds the run up for over a second, so that the
        // bar shows before the pages after it.
        setenv("ZIBNAME_TOOL_STALL_AT", "3", 1);
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(ZIBNAME_TOOL_BINARY, argv.data());
        _exit(127);
    }
    std::string bytes;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<size_t>(n));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    kill(pid, SIGUSR1);
    int status = 0;
    waitpid(pid, &status, 0);
    reader.join();
    close(master);
    fs::remove_all(dir);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes;
    EXPECT_THAT(bytes, ::testing::HasSubstr("copy [")) << "the bar never showed";
    std::vector<std::string> expected;
    for (int i = 1; i <= 6; ++i)
        expected.push_back("page" + std::to_string(i) + ".pgm -> scans/S" + (i < 10 ? "0" : "") +
                           std::to_string(i) + ".pgm");
    // The stall's own line on standard error is the test hook's, not the tool's.
    const std::string hook = "zibname-test: waiting for SIGUSR1";
    std::string shown = bytes;
    if (size_t at = shown.find(hook); at != std::string::npos) shown.erase(at, shown.find('\n', at) + 1 - at);
    std::vector<std::string> screen = Screen(shown);
    ASSERT_EQ(screen.size(), 7u) << bytes;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(screen[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]);
    EXPECT_THAT(screen.back(), ::testing::StartsWith("stored 6 pages (copied)"));
}

} // namespace
