// Test helpers for tests that race processes against each other.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace zibname::test {

// Runs body(0) ... body(count - 1) each in a child process of its own, all at
// once, and fails the test for every child that did not return true. Call it
// in ASSERT_NO_FATAL_FAILURE: a fork or wait that fails ends the helper.
template <typename Body> void InEachChild(int count, const Body &body) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(body(i) ? 0 : 1);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace zibname::test
