/*
 * Counts InjectedFailure calls while ZIBNAME_TOOL_FAIL_AT gives a positive N, and answers true for
 * the N-th alone.
 */
#include "tools/fail_hook.h"

#include <cstdlib>

namespace zibname::tool {

namespace {

long gFailAt = 0;
long gOperations = 0;

} // namespace

void ReadFailureInjection() {
    if (const char *text = std::getenv("ZIBNAME_TOOL_FAIL_AT")) gFailAt = std::strtol(text, nullptr, 10);
}

bool InjectedFailure() { return gFailAt > 0 && ++gOperations == gFailAt; }

} // namespace zibname::tool
