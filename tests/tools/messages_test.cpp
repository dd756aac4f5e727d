// Messages that leave no user alone: each failure says its cause, how far
// the run got and the way on, and leaves nothing half made.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/cli_case.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using Messages = CliCase;

// Reads fd to its end.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

// The tool in cwd with every file it writes limited to size bytes, as on a
// disk that is full: a write past the limit fails with EFBIG.
ToolRun RunOnAFullDisk(const std::vector<std::string> &args, const std::string &cwd, rlim_t size = 0,
                       const std::vector<std::pair<std::string, std::string>> &env = {}) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            size, size
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char *> argv{const_cast<char *>(ZIBNAME_TOOL_BINARY)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(ZIBNAME_TOOL_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ToolRun run;
    // Small outputs: the pipes do not fill before the tool ends.
    run.err = Drain(err[0]);
    run.out = Drain(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TEST_F(Messages, AFullDiskSaysSoAndLeavesNothingHalfMade) {
    Pages("pages", 2);
    const auto before = Files();
    ToolRun run = RunOnAFullDisk({"store", "-s", "$$##", "-r", "R", "-p", "scans", "pages"}, dir());
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_THAT(run.err, HasSubstr("cannot write the journal: File too large"));
    EXPECT_THAT(run.err, HasSubstr("nothing was moved and the journal is as it was: free space"));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(Has("scans/.zibname-journal"));
    EXPECT_EQ(Files(), before);

    // A journal of earlier runs keeps every byte.
    ASSERT_EQ(Tool({"store", "-s", "$$##", "-r", "R", "-p", "scans", "pages/page1.pgm"}).status, 0);
    const std::string journal = Read("scans/.zibname-journal");
    run = RunOnAFullDisk(
        {"store", "-s", "$$##", "-r", "R", "-p", "scans", "--first-sheet", "2", "pages/page2.pgm"}, dir(),
        journal.size() + 10);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(Read("scans/.zibname-journal"), journal);
    EXPECT_EQ(Read("pages/page2.pgm"), "page 2");

    // save names the cause, and the profile stays as it was.
    Write("job.ini", "[other]\nkey=value\n");
    run = RunOnAFullDisk({"save", "job.ini", "-s", "$$##", "-r", "R"}, dir(), 10);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_THAT(run.err, HasSubstr(": File too large; job.ini is as it was: free space and save again\n"));
    EXPECT_EQ(Read("job.ini"), "[other]\nkey=value\n");
}

// A list that never ends stops at its first impossible name.
TEST_F(Messages, AnEndlessListOfNamesEnds) {
    Pages("pages", 1);
    struct Row {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"-0"},
         "store: --files-from /dev/zero: name 1 is empty (a NUL byte with no name before it); nothing "
         "was moved"},
        {{}, "store: --files-from /dev/zero: name 1 holds a NUL byte; give -0 for a list of NUL-ended names"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args{"store", "-s", "$$##", "-r", "R", "--files-from", "/dev/zero"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "zibname: " + row.message + "\n");
    }
    // A line longer than any path, with no NUL in it.
    ToolRun run = Tool({"store", "-s", "$$##", "-r", "R", "--files-from", "-"}, {}, std::string(5000, 'x'));
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("name 1 is longer than 4095 bytes, which no path is"));
    // Names ended by NUL bytes, as find -print0 writes them, are taken.
    run = Tool({"store", "-s", "$$##;", "-r", "R", "-n", "--files-from", "-", "-0"}, {},
               std::string("pages/page1.pgm\0", 16));
    EXPECT_EQ(run.status, 0) << run.err;
}

// A target locked by a run of another user names that user.
TEST_F(Messages, ALockOfAnotherUserNamesTheUser) {
    struct passwd *nobody = getpwnam("nobody");
    if (getuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
    Pages("pages", 1);
    Write("scans/.zibname-lock", "");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        // Locked, then run on as nobody: the folder of the case is root's own.
        int fd = open(Path("scans/.zibname-lock").c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ToolRun run = Tool({"store", "-s", "$$##", "-r", "R", "-p", "scans", "pages"});
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(run.status, 4);
    // Named by its program (which a checker such as valgrind may stand in
    // for), its process and its user.
    EXPECT_THAT(run.err, HasSubstr("another run is using scans ("));
    EXPECT_THAT(run.err, HasSubstr(", process " + std::to_string(holder) +
                                   ", user nobody); nothing was done: run again once it has ended\n"));
    EXPECT_EQ(Read("pages/page1.pgm"), "page 1");
}

// The target renamed or removed while a run copies into it: the run fails
// with the cause, the count and where undo finds the journal now.
TEST_F(Messages, ATargetGoneMidRunIsReportedWithTheCount) {
    Pages("pages", 3);
    // Renamed, the target still takes the pages through its open handle;
    // removed, it takes no more.
    struct Row {
        const char *label;
        std::function<void(const std::string &)> change;
        const char *stored;
    } rows[] = {
        {"renamed", [&](const std::string &target) { std::filesystem::rename(target, Path("moved")); },
         "3 of 3"},
        {"removed", [&](const std::string &target) { std::filesystem::remove_all(target); }, "1 of 3"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> args{"store", "--copy", "-s", "$$##;", "-r", "R", "-p", "scans", "pages"};
        int pid = StartTool(
            {args, dir(), {{"ZIBNAME_TOOL_STALL_AT", "2"}, {"ZIBNAME_TOOL_NAMED_COPIES", "1"}}, ""});
        // The second copy has begun under its temporary name and waits.
        for (int i = 0; i < 6000 && !(Has("scans/R02") && std::filesystem::file_size(Path("scans/R02")) > 0);
             ++i)
            usleep(10000);
        ASSERT_TRUE(Has("scans/R02"));
        row.change(Path("scans"));
        kill(pid, SIGUSR1);
        ToolRun run = WaitTool(pid, dir());
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_THAT(run.err,
                    HasSubstr("cannot sync scans to disk: the folder is gone, renamed or removed during "
                              "the run; " +
                              std::string(row.stored) +
                              " pages stored; the journal went with the target folder: if it was "
                              "renamed, 'zibname undo --journal NEWNAME/.zibname-journal' puts them "
                              "back\n"));
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(Read("pages/page" + std::to_string(i) + ".pgm"), "page " + std::to_string(i));
        std::filesystem::remove_all(Path("moved"));
    }
}

// A page that cannot be written says why, on which side, how far the run got
// and how to go on, and leaves no partial page.
TEST_F(Messages, APageThatCannotBeWrittenSaysWhyAndWhere) {
    if (!std::filesystem::exists("/etc/sane.d/test.conf") || Tool({"scan", "--help"}).status != 0)
        GTEST_SKIP() << "needs the tool built with SANE and SANE's test device";
    Write(".sane/dll.conf", "test\n");
    std::filesystem::copy_file("/etc/sane.d/test.conf", Path(".sane/test.conf"));
    const std::vector<std::pair<std::string, std::string>> env{{"SANE_CONFIG_DIR", Path(".sane")},
                                                               {"ASAN_OPTIONS", "detect_leaks=0"}};
    // Room for the journal, not for the page.
    ToolRun run = RunOnAFullDisk({"scan", "-s", "$$$$####;", "-r", "S", "-p", "scans", "--device", "test:0",
                                  "--timeout", "10", "--format", "tiff"},
                                 dir(), 300, env);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_THAT(run.err, HasSubstr("zibname: scan: cannot write the page scans/S0001.tif: File too large ("));
    EXPECT_THAT(run.err,
                HasSubstr(") while scanning sheet 1 front; 0 sides stored; free space on its disk, then "
                          "run the same command with --continue to go on\n"));
    for (const auto &entry : std::filesystem::directory_iterator(Path("scans")))
        EXPECT_EQ(entry.path().filename().string()[0], '.') << entry.path();
}

} // namespace
} // namespace zibname::test
