// Failure injection for the tool's tests: ZIBNAME_TOOL_FAIL_AT=N makes the
// N-th move or copy of the process fail as on a full disk, and
// ZIBNAME_TOOL_STALL_AT=N makes the N-th copy stop after writing part of the
// file until a signal comes: SIGUSR1 lets it go on, any other that the tool
// catches stops it, and a test can kill it there. Only the
// build the tests run has it; the installed tool reads no such variable.
#pragma once

namespace zibname::tool {

void ReadFailureInjection();

// True when this operation is the one a test asked to fail.
bool InjectedFailure();
// True when this copy is the one a test asked to stall.
bool InjectedStall();
// Waits out a stall: true when SIGUSR1 lets the copy go on, false when the
// run was interrupted.
bool AwaitStallEnd();

} // namespace zibname::tool
