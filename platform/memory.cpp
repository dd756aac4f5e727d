/*
 * Hands out zeroed blocks from calloc and returns them with free, counting both in relaxed
 * atomics, so allocations minus releases gives the blocks still held.
 */
#include "platform/memory.h"

#include <atomic>
#include <cstdlib>

namespace zibname {

namespace {
MemFailHook failHook = nullptr;
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> releases{0};
} // namespace

MemCounts MemCountsNow() {
    return {allocations.load(std::memory_order_relaxed), releases.load(std::memory_order_relaxed)};
}

void SetMemFailHook(MemFailHook hook) { failHook = hook; }

void *MemAlloc(uint32_t size, uint32_t /*flags*/) {
    if (failHook != nullptr && failHook(size)) return nullptr;
    // A size of 0 asks for one byte, since calloc may answer null for 0.
    void *block = std::calloc(size == 0 ? 1 : size, 1);
    if (block != nullptr) allocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void MemFree(void *block) {
    if (block == nullptr) return;
    releases.fetch_add(1, std::memory_order_relaxed);
    std::free(block);
}

} // namespace zibname
