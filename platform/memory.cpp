#include "platform/memory.h"

#include <cstdlib>

namespace zibname {

namespace {
MemFailHook failHook = nullptr;
}

void SetMemFailHook(MemFailHook hook) { failHook = hook; }

void *MemAlloc(uint32_t size, uint32_t /*flags*/) {
    if (failHook != nullptr && failHook(size)) return nullptr;
    return std::calloc(size == 0 ? 1 : size, 1);
}

void MemFree(void *block) { std::free(block); }

} // namespace zibname
