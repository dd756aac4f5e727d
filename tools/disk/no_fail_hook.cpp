/*
 * Inert hooks: copies and moves that ask them get no injected trouble.
 */
#include "tools/disk/fail_hook.h"

namespace zibname::tool {

void ReadFailureInjection() {}

bool InjectedFailure() { return false; }

bool InjectedStall() { return false; }

bool AwaitStallEnd() { return false; }

} // namespace zibname::tool
