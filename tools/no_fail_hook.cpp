/*
 * Gives the failure injection hooks bodies that do nothing: InjectedFailure answers false.
 */
#include "tools/fail_hook.h"

namespace zibname::tool {

void ReadFailureInjection() {}

bool InjectedFailure() { return false; }

} // namespace zibname::tool
