// Failure injection for the tool's tests: ZIBNAME_TOOL_FAIL_AT=N makes the
// N-th move or copy of the process fail as on a full disk. Only the build
// the tests run has it; the installed tool reads no such variable.
#pragma once

namespace zibname::tool {

void ReadFailureInjection();

// True when this operation is the one a test asked to fail.
bool InjectedFailure();

} // namespace zibname::tool
