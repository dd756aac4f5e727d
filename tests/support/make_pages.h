// Generated pages for C++ tests: runs make_pages.py (beside this header)
// with Debian's Python. A target that includes this calls
// zibname_test_pages(target) in CMake, which names the script and the
// interpreter. See make_pages.py for the words a side is made of.
//
//   MAKE_PAGES("stack", Path("inbox"), "--mode", "1", "text", "patch:T", "text");
//
// skips the test when the imaging library, zint or qrencode is missing and
// fails it when the script refuses its words.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace zibname::test {

inline constexpr int kPagesMissing = 77;

// The script's exit status: 0, kPagesMissing (also when there is no
// Python), 2 for words it refuses, or -1 when it could not be started.
inline int MakePages(const std::vector<std::string> &args) {
    std::vector<std::string> words = {ZIBNAME_TEST_PYTHON3, ZIBNAME_MAKE_PAGES};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Its list of paths is not wanted here; errors reach the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc == ENOENT ? kPagesMissing : -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace zibname::test

#define MAKE_PAGES(...)                                                                                      \
    do {                                                                                                     \
        int made_ = ::zibname::test::MakePages({__VA_ARGS__});                                               \
        if (made_ == ::zibname::test::kPagesMissing) GTEST_SKIP() << "no imaging library, zint or qrencode"; \
        ASSERT_EQ(made_, 0) << "make_pages.py refused or failed";                                            \
    } while (0)
