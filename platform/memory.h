// Working memory of the library: zero-filled blocks from the C heap.
#pragma once

#include <cstdint>

namespace zibname {

// A block of at least size bytes, every byte 0; null when no memory is left.
// flags is 1 at every call site and is not interpreted.
void *MemAlloc(uint32_t size, uint32_t flags);
// Releases a block from MemAlloc; null is ignored.
void MemFree(void *block);

// Blocks handed out and released since the process started, for
// benchmarks that hold the library to a number of allocations.
struct MemCounts {
    uint64_t allocations;
    uint64_t releases;
};
MemCounts MemCountsNow();

// Failure injection for tests: the hook is asked before every allocation and
// a true answer makes MemAlloc fail. Null removes it. Not thread-safe.
using MemFailHook = bool (*)(uint32_t size);
void SetMemFailHook(MemFailHook hook);

// Owns one MemAlloc block for the duration of a scope.
class MemBlock {
public:
    MemBlock() = default;
    explicit MemBlock(uint32_t size) : block_(static_cast<char *>(MemAlloc(size, 1))) {}
    ~MemBlock() { MemFree(block_); }
    MemBlock(const MemBlock &) = delete;
    MemBlock &operator=(const MemBlock &) = delete;
    char *get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    char *block_ = nullptr;
};

} // namespace zibname
