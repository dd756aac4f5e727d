// The clock of the tests' build: ZIBNAME_TOOL_CLOCK=EPOCH[+STEP] starts at
// EPOCH and moves STEP seconds at every reading; without it, the system's.
#include <cstdlib>

#include "tools/intake/moment.h"

namespace zibname::tool {

std::time_t NamingNow() {
    static const char *setting = std::getenv("ZIBNAME_TOOL_CLOCK");
    static long long next = setting != nullptr ? std::strtoll(setting, nullptr, 10) : 0;
    static long long step = [] {
        if (setting == nullptr) return 0LL;
        char *end = nullptr;
        std::strtoll(setting, &end, 10);
        return *end == '+' ? std::strtoll(end + 1, nullptr, 10) : 0LL;
    }();
    if (setting == nullptr) return std::time(nullptr);
    long long now = next;
    next += step;
    return static_cast<std::time_t>(now);
}

} // namespace zibname::tool
