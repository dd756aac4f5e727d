// Failure injection helpers: make the n-th working-memory allocation (or tag
// operation) fail, and sweep n until the call runs without meeting it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/memory.h"
#include "platform/tag_list.h"

namespace zibname::test {

// Counts allocations from the moment it is made and fails the n-th one
// (n = 0: none). One at a time; the hooks are process-wide.
class MemFaultAt {
public:
    explicit MemFaultAt(int n) {
        failAt_ = n;
        calls_ = 0;
        SetMemFailHook([](uint32_t) { return ++calls_ == failAt_; });
    }
    ~MemFaultAt() { SetMemFailHook(nullptr); }
    MemFaultAt(const MemFaultAt &) = delete;
    MemFaultAt &operator=(const MemFaultAt &) = delete;
    // True when the n-th allocation was asked for, so the fault happened.
    static bool Hit() { return failAt_ > 0 && calls_ >= failAt_; }

private:
    static inline int failAt_ = 0;
    static inline int calls_ = 0;
};

// Runs body(n) for n = 1, 2, ... until a run no longer meets its fault; body
// installs the fault itself. Answers the number of faulted runs.
inline int SweepUntilClean(const std::function<void(int n)> &body, bool (*hit)(), int limit = 2000) {
    for (int n = 1; n <= limit; ++n) {
        body(n);
        if (!hit()) return n - 1;
    }
    return limit;
}

} // namespace zibname::test
